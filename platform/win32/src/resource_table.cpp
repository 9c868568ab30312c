// Embedded resources: tables registered by the generated resource code.
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <windows.h>

namespace {

// Answers the Win32 resource calls from tables registered at run time, keeping pointers to the
// caller's arrays and not copies. Registering appends to one shared list and lookups walk it from
// the back, so the newest table wins. FindResourceA hands out the address of the matching entry as
// the HRSRC, and LoadResource and SizeofResource accept that handle only while its table is still
// registered. One mutex guards the list.
struct Table {
  const PalixResource* resources;
  SIZE_T resourceCount;
  const PalixString* strings;
  SIZE_T stringCount;
};

struct Tables {
  std::mutex mutex;
  std::vector<Table> list;  // searched from the back
};

Tables& TheTables() {
  // Allocated on first use and never freed, so the list outlives static destructors that may still
  // unregister a table.
  static Tables* tables = new Tables;
  return *tables;
}

// A type or name as asked: a number, or a text ("#123" is the number 123).
struct Id {
  bool isNumber;
  WORD number;
  LPCSTR text;
};

Id IdOf(LPCSTR r) {
  // This test must come before r[0] is read: a numeric id is not an address.
  if (IS_INTRESOURCE(r)) return {true, LOWORD(reinterpret_cast<ULONG_PTR>(r)), nullptr};
  if (r[0] == '#') {
    char* end = nullptr;
    unsigned long n = strtoul(r + 1, &end, 10);
    // "#123" becomes 123, while "#", "#12x" and "#70000" (above 65535) stay texts, with their '#'
    // kept.
    if (end != r + 1 && *end == 0 && n <= 0xFFFF) return {true, WORD(n), nullptr};
  }
  return {false, 0, r};
}

bool Matches(const Id& id, LPCSTR text, WORD number) {
  // An entry counts as numbered only when its text is null, so its number is ignored once it has a
  // text.
  if (id.isNumber) return !text && number == id.number;
  return text && strcasecmp(text, id.text) == 0;
}

// Whether r is an entry of a registered table. Called with the mutex held.
bool IsEntry(const Tables& tables, const PalixResource* r) {
  for (const Table& t : tables.list)
    if (r >= t.resources && r < t.resources + t.resourceCount) return true;
  return false;
}

}  // namespace

void PalixRegisterResources(const PalixResource* resources, SIZE_T resourceCount, const PalixString* strings,
                            SIZE_T stringCount) {
  Tables& tables = TheTables();
  std::lock_guard<std::mutex> guard(tables.mutex);
  tables.list.push_back({resources, resourceCount, strings, stringCount});
}

void PalixUnregisterResources(const PalixResource* resources) {
  Tables& tables = TheTables();
  std::lock_guard<std::mutex> guard(tables.mutex);
  auto it = std::find_if(tables.list.rbegin(), tables.list.rend(),
                         [&](const Table& t) { return t.resources == resources; });
  // base() of a reverse iterator points one element further on, hence the step by std::next before
  // erasing. If the same array was registered twice, only the newest registration goes.
  if (it != tables.list.rend()) tables.list.erase(std::next(it).base());
}

HRSRC WINAPI FindResourceA(HMODULE /*hModule*/, LPCSTR lpName, LPCSTR lpType) {
  if (!lpName || !lpType) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Id type = IdOf(lpType), name = IdOf(lpName);
  Tables& tables = TheTables();
  std::lock_guard<std::mutex> guard(tables.mutex);
  // Kept across all tables, so the error tells a missing name from a type no table has.
  bool typeSeen = false;
  for (auto t = tables.list.rbegin(); t != tables.list.rend(); ++t) {
    for (SIZE_T i = 0; i < t->resourceCount; ++i) {
      const PalixResource& r = t->resources[i];
      if (!Matches(type, r.typeName, r.typeId)) continue;
      typeSeen = true;
      if (Matches(name, r.name, r.id))
        return reinterpret_cast<HRSRC>(const_cast<PalixResource*>(&r));
    }
  }
  SetLastError(typeSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

HGLOBAL WINAPI LoadResource(HMODULE /*hModule*/, HRSRC hResInfo) {
  auto* r = reinterpret_cast<const PalixResource*>(hResInfo);
  Tables& tables = TheTables();
  std::lock_guard<std::mutex> guard(tables.mutex);
  if (!r || !IsEntry(tables, r)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  return const_cast<BYTE*>(r->data);
}

// LoadResource already returns the address of the bytes, so there is nothing to lock.
LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

// LoadResource allocates nothing, and FALSE is how Win32 reports success here.
BOOL WINAPI FreeResource(HGLOBAL /*hResData*/) { return FALSE; }

DWORD WINAPI SizeofResource(HMODULE /*hModule*/, HRSRC hResInfo) {
  auto* r = reinterpret_cast<const PalixResource*>(hResInfo);
  Tables& tables = TheTables();
  std::lock_guard<std::mutex> guard(tables.mutex);
  if (!r || !IsEntry(tables, r)) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  return r->size;
}

int WINAPI LoadStringA(HINSTANCE /*hInstance*/, UINT uID, LPSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax <= 0) return 0;
  lpBuffer[0] = 0;
  Tables& tables = TheTables();
  std::lock_guard<std::mutex> guard(tables.mutex);
  for (auto t = tables.list.rbegin(); t != tables.list.rend(); ++t) {
    for (SIZE_T i = 0; i < t->stringCount; ++i) {
      if (t->strings[i].id != uID) continue;
      // One byte is kept for the terminator: "Hello" into a buffer of 4 gives "Hel" and returns 3.
      size_t n = std::min(strlen(t->strings[i].text), size_t(cchBufferMax - 1));
      memcpy(lpBuffer, t->strings[i].text, n);
      lpBuffer[n] = 0;
      return int(n);
    }
  }
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return 0;
}
