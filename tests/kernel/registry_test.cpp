/*
 * Runs the registry and ini-file calls against real files in a scratch folder. The registry tests
 * set XDG_CONFIG_HOME, which decides where the store lies (palix/registry below it); one test
 * switches it midway to work with a second store. Several tests then change the store behind the
 * calls' back, by damage, links, a folder, a lock or a killed writer, and check the status
 * returned, the text on stderr and what is left on disk. The ini tests pass the file's path with
 * each call instead.
 */
#include <windows.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "lock_holder.h"

namespace {

// Each test gets its own config root, so its own registry store.
class Registry : public ScratchFolder {
 protected:
  void SetUp() override {
    // The base class makes dir_, so it has to run before dir_ goes into the environment.
    ScratchFolder::SetUp();
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  // Built from dir_, not from the environment: it still names this store while a test has
  // XDG_CONFIG_HOME pointing elsewhere.
  std::string StorePath() const { return dir_ + "/palix/registry"; }
  // Opens the key, making it if it is missing; the caller closes it. EXPECT is used because the
  // ASSERT macros work only in functions that return void.
  HKEY Create(const char* path, HKEY root = HKEY_CURRENT_USER) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyA(root, path, &key), ERROR_SUCCESS) << path;
    return key;
  }
};

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Four levels deep, with spaces and a hyphen in the names, so creating it makes the levels above
// it as well.
const char kSection[] = "Software\\Velmire\\VR Palix Plug-In\\Graphics module";

TEST_F(Registry, DwordAndStringValuesRoundTrip) {
  HKEY key = Create(kSection);
  DWORD v = 0xDEADBEEF;
  ASSERT_EQ(RegSetValueExA(key, "Shading", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  // The size of a string value counts its closing zero: "walk" is 4 letters and takes 5 bytes.
  ASSERT_EQ(RegSetValueExA(key, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>("walk"), 5), ERROR_SUCCESS);
  RegCloseKey(key);

  HKEY again = nullptr;
  // The key was made with other capitals, and the value name below differs in case too: both must
  // match regardless of case.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\velmire\\vr palix plug-in\\GRAPHICS MODULE", 0, KEY_READ,
                          &again),
            ERROR_SUCCESS);
  DWORD type = 0, got = 0, size = 4;
  ASSERT_EQ(RegQueryValueExA(again, "shading", nullptr, &type, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_DWORD));
  EXPECT_EQ(got, 0xDEADBEEFu);
  EXPECT_EQ(size, 4u);

  char text[16];
  size = sizeof text;
  ASSERT_EQ(RegQueryValueExA(again, "Name", nullptr, &type, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_SZ));
  EXPECT_EQ(size, 5u);
  EXPECT_STREQ(text, "walk");
  RegCloseKey(again);
}

TEST_F(Registry, QueryRows) {
  HKEY key = Create(kSection);
  // 8 letters and the closing zero, hence the 9 in the rows below.
  RegSetValueExA(key, "Long", 0, REG_SZ, reinterpret_cast<const BYTE*>("abcdefgh"), 9);
  struct Row {
    const char* name;
    bool withBuffer;
    // The size variable goes in as the room in the buffer and comes out as the size of the value.
    // With a room of 4 the call fails but still gives 9, so a caller can enlarge its buffer and
    // ask again. A missing value leaves the size as it was passed in.
    DWORD room;
    LSTATUS status;
    DWORD sizeAfter;
  } rows[] = {
      {"Long", false, 0, ERROR_SUCCESS, 9},    // size query
      {"Long", true, 4, ERROR_MORE_DATA, 9},   // too small: the size needed
      {"Long", true, 9, ERROR_SUCCESS, 9},
      {"Missing", true, 9, ERROR_FILE_NOT_FOUND, 9},
  };
  for (const Row& row : rows) {
    char buf[32];
    DWORD size = row.room;
    LSTATUS status =
        RegQueryValueExA(key, row.name, nullptr, nullptr, row.withBuffer ? reinterpret_cast<BYTE*>(buf) : nullptr, &size);
    EXPECT_EQ(status, row.status) << row.name << " room " << row.room;
    EXPECT_EQ(size, row.sizeAfter) << row.name << " room " << row.room;
  }
  RegCloseKey(key);
}

TEST_F(Registry, OpenMissingKeyFailsAndCreateMakesEveryLevel) {
  HKEY key = nullptr;
  // A failed open must not make the key, and the handle stays null.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmire", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);
  // Only the deepest key is asked for; the open that follows shows that its parent levels were
  // made on the way.
  RegCloseKey(Create(kSection));
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmire", 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
  // The machine root is a separate tree in the same store.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Velmire", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  HKEY machine = Create("Software\\Velmire\\VR Palix Plug-In\\1.2\\path", HKEY_LOCAL_MACHINE);
  RegSetValueExA(machine, "HelpFiles", 0, REG_SZ, reinterpret_cast<const BYTE*>("/help"), 6);
  RegCloseKey(machine);
  // A handle is gone after its first close, and closing it again is reported as an error.
  EXPECT_EQ(RegCloseKey(machine), ERROR_INVALID_HANDLE);
}

TEST_F(Registry, SubKeyOfAnOpenKey) {
  HKEY base = Create("Software\\Velmire");
  // The path is taken relative to the open key, so this is the same key as the full path opened
  // below.
  HKEY sub = Create("Product\\Section", base);
  DWORD v = 5;
  RegSetValueExA(sub, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
  HKEY direct = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Velmire\\Product\\Section", 0, KEY_READ, &direct),
            ERROR_SUCCESS);
  DWORD got = 0, size = 4;
  // The value is visible through a second handle while the one that wrote it is still open: the
  // two share the stored key, not private copies.
  EXPECT_EQ(RegQueryValueExA(direct, "x", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
  EXPECT_EQ(got, 5u);
  for (HKEY k : {base, sub, direct}) RegCloseKey(k);
}

TEST_F(Registry, ValuesWithAnyBytesAndNamesSurviveTheStore) {
  HKEY key = Create(kSection);
  // The name and the data hold what a text store could mistake for its own syntax: spaces, a
  // percent sign, an equals sign, a line break, a zero byte and bytes above 127. "%20" in
  // particular must come back as those three characters and not as a space.
  const char name[] = "odd name %20 = \xE9";
  const BYTE data[] = {0, 1, '\n', ' ', '%', 0xFF};
  ASSERT_EQ(RegSetValueExA(key, name, 0, REG_BINARY, data, sizeof data), ERROR_SUCCESS);
  // The empty name stands for the key's default value, which is read back below with a null name.
  // Its data is just the closing zero, hence the size of 1.
  ASSERT_EQ(RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1), ERROR_SUCCESS);
  RegCloseKey(key);
  // Another process (here: a fresh look at the file) reads the same.
  key = Create(kSection);
  BYTE got[16];
  DWORD size = sizeof got, type = 0;
  ASSERT_EQ(RegQueryValueExA(key, name, nullptr, &type, got, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, DWORD(REG_BINARY));
  ASSERT_EQ(size, sizeof data);
  EXPECT_EQ(memcmp(got, data, size), 0);
  size = sizeof got;
  EXPECT_EQ(RegQueryValueExA(key, nullptr, nullptr, &type, got, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 1u);
  RegCloseKey(key);
}

TEST_F(Registry, DamagedStoreIsReportedAndReadAsEmpty) {
  HKEY key = Create(kSection);
  DWORD v = 1;
  RegSetValueExA(key, "Shading", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
  RegCloseKey(key);
  // A sound store, kept as the source from which the damaged ones are cut.
  std::string text;
  {
    std::ifstream in(StorePath(), std::ios::binary);
    text.assign(std::istreambuf_iterator<char>(in), {});
  }
  // The rows are the first half of the sound text, the text with its middle byte replaced, bytes
  // that were never a store, and the text without its last "end " line. The garbage is 11
  // characters, and the length of 12 takes in the closing zero byte too.
  struct Row {
    const char* what;
    std::string content;
  } rows[] = {
      {"truncated", text.substr(0, text.size() / 2)},
      {"flipped byte", std::string(text).replace(text.size() / 2, 1, "#")},
      {"garbage", std::string("\x01\x02\xFF garbage", 12)},
      {"no end line", text.substr(0, text.rfind("end "))},
  };
  for (const Row& row : rows) {
    // Each round puts its own damaged content in place of the previous one.
    std::ofstream(StorePath(), std::ios::binary | std::ios::trunc) << row.content;
    testing::internal::CaptureStderr();
    HKEY k = nullptr;
    // The section was in the sound store, so "not found" here means that nothing from the damaged
    // file was used, not even the part before the damage.
    LSTATUS status = RegOpenKeyExA(HKEY_CURRENT_USER, kSection, 0, KEY_READ, &k);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND) << row.what;
    EXPECT_NE(err.find("damaged"), std::string::npos) << row.what << ": " << err;
  }
  // Writing again makes a sound store and keeps the damaged one beside it,
  // under the name the report gives.
  testing::internal::CaptureStderr();
  key = Create(kSection);
  std::string err = testing::internal::GetCapturedStderr();
  std::vector<std::filesystem::path> kept;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/palix"))
    if (entry.path().filename().string().rfind("registry.damaged-", 0) == 0) kept.push_back(entry.path());
  // Exactly one copy, although damage was met four times before: opening a key for reading sets
  // nothing aside, and only the write does.
  ASSERT_EQ(kept.size(), 1u) << err;
  EXPECT_NE(err.find(kept[0].string()), std::string::npos) << err;
  // The content of the last row was in place when the write came, so that is what must have been
  // kept, byte for byte.
  EXPECT_EQ(ReadFile(kept[0].string()), rows[std::size(rows) - 1].content);
  v = 2;
  EXPECT_EQ(RegSetValueExA(key, "Shading", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  DWORD got = 0, size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "Shading", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
  EXPECT_EQ(got, 2u);
  RegCloseKey(key);
}

// A store that exists but cannot be read may hold any settings: a change
// fails and leaves it as it is, whether the read fails for a folder in its
// place or for an I/O error.
TEST_F(Registry, UnreadableStoreIsNeverWritten) {
  HKEY key = Create(kSection);
  DWORD v = 1;
  ASSERT_EQ(RegSetValueExA(key, "Shading", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "Viewer", 0, REG_SZ, reinterpret_cast<const BYTE*>("fly"), 4), ERROR_SUCCESS);
  // Taken before anything fails, to show later that the refused changes left the file alone.
  const std::string sound = ReadFile(StorePath());

  // An I/O error: every read of the file fails.
  PalixSetSettingsReadFailure(EIO);
  testing::internal::CaptureStderr();
  v = 2;
  EXPECT_NE(RegSetValueExA(key, "Shading", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  // Deleting a value and creating a key are changes as well, and must fail just like setting a
  // value.
  EXPECT_NE(RegDeleteValueA(key, "Viewer"), ERROR_SUCCESS);
  HKEY other = nullptr;
  EXPECT_NE(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Other", &other), ERROR_SUCCESS);
  std::string err = testing::internal::GetCapturedStderr();
  // Ends the simulated failure, so that the query below can read the store again.
  PalixSetSettingsReadFailure(0);
  EXPECT_NE(err.find("cannot read the registry store " + StorePath()), std::string::npos) << err;
  EXPECT_EQ(ReadFile(StorePath()), sound);
  DWORD got = 0, size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "Shading", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
  EXPECT_EQ(got, 1u);

  // A folder where the file should be, holding a file of its own.
  std::filesystem::rename(StorePath(), dir_ + "/saved");
  std::filesystem::create_directory(StorePath());
  // If the folder were deleted or replaced, this file would be lost with it, which the check on
  // its content would show.
  std::ofstream(StorePath() + "/inside") << "keep";
  testing::internal::CaptureStderr();
  EXPECT_NE(RegSetValueExA(key, "Shading", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  // The text is not checked, but the capture has to be ended.
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(std::filesystem::is_directory(StorePath()));
  EXPECT_EQ(ReadFile(StorePath() + "/inside"), "keep");
  // Being unreadable is not the same as being damaged: nothing may be set aside under a "damaged"
  // name here.
  for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/palix"))
    EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos) << entry.path();
  RegCloseKey(key);
}

// A child process writes large values in a loop and is killed at some point
// in the middle; every time, the store must read back whole, with one of the
// values the child wrote.
TEST_F(Registry, StoreSurvivesAWriterKilledMidWrite) {
  // Values this large give the kill a chance to land inside a write. Each repeats a single letter,
  // so a mix of the two or a shortened value shows at once.
  const std::string a(60000, 'a'), b(60000, 'b');
  for (int round = 0; round < 5; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child inherits XDG_CONFIG_HOME and so writes to the same store. It never leaves the loop
    // below and ends only when it is killed.
    if (child == 0) {
      close(ready[0]);
      HKEY key = nullptr;
      RegCreateKeyA(HKEY_CURRENT_USER, kSection, &key);
      for (long i = 0;; ++i) {
        const std::string& v = (i % 2) ? b : a;
        RegSetValueExA(key, "Big", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD(v.size() + 1));
        // The signal comes after write number i has returned, so even in round 0 one whole value
        // is stored before the kill.
        if (i == round) (void)!write(ready[1], "x", 1);  // killed a little later each round
      }
    }
    // The parent must close its copy of the writing end: otherwise, if the child died early, the
    // read below would wait forever instead of returning 0.
    close(ready[1]);
    char c;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    kill(child, SIGKILL);
    int status;
    // Once the child is reaped it can no longer write, so the store stays still while it is
    // checked.
    waitpid(child, &status, 0);

    testing::internal::CaptureStderr();
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSection, 0, KEY_READ, &key), ERROR_SUCCESS) << "round " << round;
    // Room for more than the 60001 bytes of a whole value, so a full buffer cannot be the reason
    // for a failed query.
    std::string buf(70000, '\0');
    DWORD size = DWORD(buf.size());
    ASSERT_EQ(RegQueryValueExA(key, "Big", nullptr, nullptr, reinterpret_cast<BYTE*>(buf.data()), &size),
              ERROR_SUCCESS);
    // An interrupted write must not even look like damage: nothing may be reported.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "round " << round;
    // Drops the closing zero. The test for 0 matters because size is unsigned and size - 1 would
    // wrap around to a huge length.
    buf.resize(size ? size - 1 : 0);
    EXPECT_TRUE(buf == a || buf == b) << "round " << round << ": value of " << buf.size() << " bytes";
    RegCloseKey(key);
  }
  // The next write clears away what the killed writers left behind.
  HKEY key = Create(kSection);
  DWORD v = 1;
  RegSetValueExA(key, "Small", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
  RegCloseKey(key);
  // The store's name has no extension and the lock file's is ".lock". Any other extension belongs
  // to a leftover and fails the check.
  for (const auto& entry : std::filesystem::directory_iterator(dir_ + "/palix"))
    EXPECT_EQ(entry.path().extension(), entry.path().filename() == ".registry.lock" ? ".lock" : "")
        << entry.path();
}

// Another process holds the store's lock and does not let go (a stuck
// viewer, say). The store waits for it a short while only, then goes on:
// keys open and values read as they are stored, writes fail and leave the
// file alone, and this is said once; later writes do not wait again. Once
// the lock is free, writes work again.
TEST_F(Registry, AStoreLockedByAnotherProcessIsReadButNotWritten) {
  HKEY key = Create(kSection);
  DWORD v = 1;
  ASSERT_EQ(RegSetValueExA(key, "Shading", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  RegCloseKey(key);
  // The contents before the lock is taken; the refused writes must leave exactly these bytes.
  const std::string stored = ReadFile(StorePath());

  // The lock is on a separate file beside the store, not on the store itself. The constructor
  // returns after the child has taken the lock or failed to, so the check that follows is not a
  // race.
  LockHolder holder(dir_ + "/palix/.registry.lock");
  ASSERT_TRUE(holder.Holding());

  testing::internal::CaptureStderr();
  HKEY locked = nullptr;
  // The key exists already, so this call has nothing to write and succeeds under the lock.
  EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kSection, &locked), ERROR_SUCCESS);
  DWORD got = 0, size = 4;
  EXPECT_EQ(RegQueryValueExA(locked, "Shading", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(got, 1u);
  v = 2;
  // The refusal has a status of its own, so a caller can tell a locked store from other failures.
  EXPECT_EQ(RegSetValueExA(locked, "Shading", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
            LSTATUS(ERROR_LOCK_VIOLATION));
  EXPECT_EQ(RegSetValueExA(locked, "Viewer", 0, REG_SZ, reinterpret_cast<const BYTE*>("fly"), 4),
            LSTATUS(ERROR_LOCK_VIOLATION));
  HKEY other = nullptr;
  // Creating a new key reports success although nothing can be written now; the comparison with
  // the stored bytes below shows that it left the file unchanged.
  EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Other", &other), ERROR_SUCCESS);
  RegCloseKey(other);
  std::string err = testing::internal::GetCapturedStderr();
  // All of it happened while the lock was still held: nothing waited for
  // the other process to let go.
  EXPECT_TRUE(holder.Holding());
  const std::string said = "palix: the registry store " + StorePath() + " is locked by another process";
  ASSERT_NE(err.find(said), std::string::npos) << err;
  // Searches again from one character after the first match; finding nothing means that three
  // refused changes gave a single message.
  EXPECT_EQ(err.find(said, err.find(said) + 1), std::string::npos) << "said once: " << err;
  EXPECT_EQ(ReadFile(StorePath()), stored);

  // Release waits for the child to exit, and its lock goes with it, so the lock is free when this
  // returns.
  EXPECT_TRUE(holder.Release());
  testing::internal::CaptureStderr();
  // The handle opened under the lock is used again without reopening: the refusal was not
  // remembered in it.
  EXPECT_EQ(RegSetValueExA(locked, "Shading", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  size = 4;
  EXPECT_EQ(RegQueryValueExA(locked, "Shading", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(got, 2u);
  RegCloseKey(locked);
}

// The store is a symbolic link to a file kept elsewhere, or to a file not
// made yet, through one link or two: every write goes through the links to
// that file, in its own folder, and the links stay links. A loop of links is
// no file: the write fails and changes nothing.
TEST_F(Registry, AStoreThatIsASymbolicLinkIsWrittenThrough) {
  namespace fs = std::filesystem;
  // The test makes both folders itself, because the links must be in place before the store is
  // first used.
  fs::create_directories(dir_ + "/palix");
  fs::create_directories(dir_ + "/dotfiles");
  // A relative link counts from the folder that holds it: palix/registry holding
  // "../dotfiles/registry" leads to dotfiles/registry. In the last row the first link leads to
  // dotfiles/hop, and that one leads on by its full path to dotfiles/last.
  struct Row {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it holds
    std::string target;                                       // where the store lives
    bool targetExists;
  } rows[] = {
      {"a link to a store", {{"palix/registry", "../dotfiles/registry"}}, "dotfiles/registry", true},
      {"a dangling link", {{"palix/registry", "../dotfiles/new-store"}}, "dotfiles/new-store", false},
      {"two links, the second absolute",
       {{"palix/registry", "../dotfiles/hop"}, {"dotfiles/hop", dir_ + "/dotfiles/last"}},
       "dotfiles/last",
       true},
  };
  for (const Row& row : rows) {
    // Starts each row with empty folders. Removing a link takes away the link itself and not the
    // file it leads to.
    for (const auto& entry : fs::directory_iterator(dir_ + "/palix")) fs::remove(entry.path());
    for (const auto& entry : fs::directory_iterator(dir_ + "/dotfiles")) fs::remove(entry.path());
    if (row.targetExists) {
      // A store with a value of its own, written by a store at that path.
      setenv("XDG_CONFIG_HOME", (dir_ + "/seed").c_str(), 1);
      HKEY seed = Create(kSection);
      DWORD old = 7;
      RegSetValueExA(seed, "Old", 0, REG_DWORD, reinterpret_cast<BYTE*>(&old), 4);
      RegCloseKey(seed);
      fs::copy_file(dir_ + "/seed/palix/registry", Path(row.target), fs::copy_options::overwrite_existing);
      // Back to the root with the links, before the calls under test.
      setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    }
    for (const auto& [link, to] : row.links) fs::create_symlink(to, Path(link));

    HKEY key = Create(kSection);
    DWORD v = 5;
    EXPECT_EQ(RegSetValueExA(key, "Shading", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS)
        << row.what;
    RegCloseKey(key);
    // A store that replaced its file by renaming a new one over the link's own name would leave a
    // plain file here and fail this check.
    for (const auto& [link, to] : row.links) EXPECT_TRUE(fs::is_symlink(Path(link))) << row.what << ": " << link;
    // symlink_status does not follow links, so the target has to be a file itself.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Path(row.target)))) << row.what;
    // The file the links lead to holds the new value, and the old ones.
    setenv("XDG_CONFIG_HOME", (dir_ + "/check").c_str(), 1);
    fs::create_directories(dir_ + "/check/palix");
    fs::copy_file(Path(row.target), dir_ + "/check/palix/registry", fs::copy_options::overwrite_existing);
    HKEY check = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kSection, 0, KEY_READ, &check), ERROR_SUCCESS) << row.what;
    DWORD got = 0, size = 4;
    EXPECT_EQ(RegQueryValueExA(check, "Shading", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size),
              ERROR_SUCCESS)
        << row.what;
    EXPECT_EQ(got, 5u) << row.what;
    size = 4;
    // "Old" was in the seeded stores and must have survived the write. The dangling link had no
    // store behind it, so there the value is missing.
    EXPECT_EQ(RegQueryValueExA(check, "Old", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size),
              row.targetExists ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND)
        << row.what;
    RegCloseKey(check);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    // No temporary file is left, beside the links or beside the store.
    for (const char* folder : {"palix", "dotfiles"})
      for (const auto& entry : fs::directory_iterator(Path(folder)))
        EXPECT_NE(entry.path().extension(), ".tmp") << row.what << ": " << entry.path();
  }

  // A damaged store behind the link is kept beside the file it is, and the
  // new store is written there too; the link stays.
  for (const auto& entry : fs::directory_iterator(dir_ + "/palix")) fs::remove(entry.path());
  for (const auto& entry : fs::directory_iterator(dir_ + "/dotfiles")) fs::remove(entry.path());
  // Content that cannot be taken for a store, placed where the link leads and not at the link.
  std::ofstream(Path("dotfiles/registry"), std::ios::binary) << "not a store";
  fs::create_symlink("../dotfiles/registry", Path("palix/registry"));
  testing::internal::CaptureStderr();
  HKEY repaired = Create(kSection);
  std::string said = testing::internal::GetCapturedStderr();
  RegCloseKey(repaired);
  EXPECT_TRUE(fs::is_symlink(Path("palix/registry")));
  std::vector<fs::path> kept;
  // The copy is looked for in dotfiles, next to the real file, and not in palix, where the link
  // is.
  for (const auto& entry : fs::directory_iterator(dir_ + "/dotfiles"))
    if (entry.path().filename().string().rfind("registry.damaged-", 0) == 0) kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u) << said;
  EXPECT_EQ(ReadFile(kept[0].string()), "not a store");
  // The new store is recognised by its marker text, read straight from the target file.
  EXPECT_NE(ReadFile(Path("dotfiles/registry")).find("palix-registry 1"), std::string::npos);

  // A loop: the store's path leads back to itself.
  for (const auto& entry : fs::directory_iterator(dir_ + "/palix")) fs::remove(entry.path());
  // registry leads to loop-b and loop-b back to registry, so following the links never arrives at
  // a file.
  fs::create_symlink("loop-b", Path("palix/registry"));
  fs::create_symlink("registry", Path("palix/loop-b"));
  HKEY key = nullptr;
  testing::internal::CaptureStderr();
  EXPECT_NE(RegCreateKeyA(HKEY_CURRENT_USER, kSection, &key), ERROR_SUCCESS);
  testing::internal::GetCapturedStderr();
  // Neither link may have been replaced by a new store.
  EXPECT_TRUE(fs::is_symlink(Path("palix/registry")));
  EXPECT_TRUE(fs::is_symlink(Path("palix/loop-b")));
}

using Ini = ScratchFolder;

TEST_F(Ini, WriteReadAndDelete) {
  // The calls get the path with backslashes, as a Windows program would write it.
  std::string file = WinPath("Tarnis.ini");
  const char* f = file.c_str();
  // The double slashes are just part of the section's name; the section is not nested.
  EXPECT_TRUE(WritePrivateProfileStringA("Velmire//VR Palix Plug-In//Graphics module", "Shading", "2", f));
  EXPECT_TRUE(WritePrivateProfileStringA("Velmire//VR Palix Plug-In//Graphics module", "Viewer", "walk", f));
  EXPECT_TRUE(WritePrivateProfileStringA("Other", "Shading", "7", f));
  // Differs from the first write only in case, so it must replace that value: reading gives 3 and
  // not 2. The "Shading" under "Other" keeps its 7.
  EXPECT_TRUE(WritePrivateProfileStringA("velmire//vr palix plug-in//graphics module", "shading", "3", f));

  EXPECT_EQ(GetPrivateProfileIntA("Velmire//VR Palix Plug-In//Graphics module", "Shading", 9, f), 3u);
  EXPECT_EQ(GetPrivateProfileIntA("Other", "Shading", 9, f), 7u);
  char buf[64];
  // The count returned leaves out the closing zero: 4 for "walk".
  EXPECT_EQ(GetPrivateProfileStringA("Velmire//VR Palix Plug-In//Graphics module", "Viewer", "x", buf, 64, f), 4u);
  EXPECT_STREQ(buf, "walk");

  // A null value deletes the key, so the next read falls back to its default of 9.
  EXPECT_TRUE(WritePrivateProfileStringA("Other", "Shading", nullptr, f));
  EXPECT_EQ(GetPrivateProfileIntA("Other", "Shading", 9, f), 9u);
  // A null key deletes the whole section with all its keys.
  EXPECT_TRUE(WritePrivateProfileStringA("Velmire//VR Palix Plug-In//Graphics module", nullptr, nullptr, f));
  EXPECT_EQ(GetPrivateProfileIntA("Velmire//VR Palix Plug-In//Graphics module", "Shading", 9, f), 9u);
}

TEST_F(Ini, ReadRows) {
  std::string file = Path("read.ini");
  // Sections A and B both have an n, so a lookup that ignored the section would give the wrong
  // number.
  std::ofstream(file) << "; comment\n[A]\n  n = 42 \nneg=-5\nword=abc\nq=\"quoted\"\nempty=\n[B]\nn=1\n";
  // Blanks around the key and the value are dropped, so "  n = 42 " gives 42. A negative number
  // comes back as UINT with the same bits. Text that is no number gives 0 and not the default,
  // which is used only when the key or the section is missing.
  struct Row {
    const char* section;
    const char* key;
    int def;
    UINT expected;
  } ints[] = {{"A", "n", 9, 42}, {"a", "N", 9, 42}, {"A", "neg", 9, UINT(-5)}, {"A", "word", 9, 0},
              {"A", "missing", 9, 9}, {"B", "n", 9, 1}, {"C", "n", -1, UINT(-1)}};
  for (const Row& row : ints)
    EXPECT_EQ(GetPrivateProfileIntA(row.section, row.key, row.def, file.c_str()), row.expected)
        << row.section << "/" << row.key;
  // Quotes around a value are removed. An empty value counts as present, so its default is not
  // used. Blanks at the end of the default are cut, and a null default acts as an empty one. With
  // a size of 3, "abc" is cut to "ab" to leave room for the closing zero, and the count is 2.
  struct TextRow {
    const char* key;
    const char* def;
    DWORD size;
    const char* expected;
  } texts[] = {{"q", "d", 64, "quoted"}, {"empty", "d", 64, ""}, {"missing", "dflt  ", 64, "dflt"},
               {"word", "d", 3, "ab"}, {"missing", nullptr, 64, ""}};
  for (const TextRow& row : texts) {
    char buf[64];
    DWORD n = GetPrivateProfileStringA("A", row.key, row.def, buf, row.size, file.c_str());
    EXPECT_STREQ(buf, row.expected) << row.key;
    EXPECT_EQ(n, strlen(row.expected)) << row.key;
  }
  // A file that does not exist is treated like one without the key.
  EXPECT_EQ(GetPrivateProfileIntA("A", "n", 3, Path("missing.ini").c_str()), 3u);
}

TEST_F(Ini, LineBreaksAreRefused) {
  std::string file = Path("x.ini");
  // Written as it is, this value would spread over three lines and add a section of its own to the
  // file.
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k", "a\n[Evil]\nk=1", file.c_str()));
  // An equals sign in a key or a closing bracket in a section name would be read back differently:
  // the line "k=v=1" gives a key "k" with the value "v=1".
  EXPECT_FALSE(WritePrivateProfileStringA("S", "k=v", "1", file.c_str()));
  EXPECT_FALSE(WritePrivateProfileStringA("S]", "k", "1", file.c_str()));
  EXPECT_EQ(GetPrivateProfileIntA("Evil", "k", 0, file.c_str()), 0u);
}

TEST_F(Ini, FileSurvivesAWriterKilledMidWrite) {
  std::string file = Path("Tarnis.ini");
  const std::string a(60000, 'a'), b(60000, 'b');
  for (int round = 0; round < 5; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      for (long i = 0;; ++i) {
        // The same trial as for the registry store, with one file path and no key handle. The
        // letters alternate, so a write may be replacing either value when the kill comes.
        WritePrivateProfileStringA("S", "Big", ((i % 2) ? b : a).c_str(), file.c_str());
        if (i == round) (void)!write(ready[1], "x", 1);
      }
    }
    close(ready[1]);
    char c;
    // Waits until at least one whole value has been written, so an empty result below cannot mean
    // that the child had not started.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);
    kill(child, SIGKILL);
    int status;
    waitpid(child, &status, 0);
    std::string buf(70000, '\0');
    // The default is empty, so a lost value or a missing file shows up as neither a nor b. n does
    // not count the closing zero, so the buffer is cut to n as it is, unlike the registry size
    // above.
    DWORD n = GetPrivateProfileStringA("S", "Big", "", buf.data(), DWORD(buf.size()), file.c_str());
    buf.resize(n);
    EXPECT_TRUE(buf == a || buf == b) << "round " << round << ": value of " << n << " bytes";
  }
}

}  // namespace
