// The module's entry points and plug-in functions: refusals, table sizes,
// EMBED arguments, stream types and printing.
#include <gtest/gtest.h>

#include <cstring>

#include "shell/VmPlugIn.h"
#include "shell/VmPlugInInstance.h"

// Calls the exported plug-in functions directly, with tables and handles built on the stack, so no
// browser or window is needed. NP_GetEntryPoints fills in the table of NPP_ functions, while
// NP_Initialize records the browser's table, which VmGetBrowserFuncs returns until NP_Shutdown
// clears it. That pointer outlives the call, so a test that initializes must shut down before its
// table goes out of scope. The instance tests run from NPP_New, which hangs its record on
// npp.pdata, to NPP_Destroy, which deletes the record and clears the pointer.
NP_EXPORT(NPError) NP_GetEntryPoints(NPPluginFuncs* pFuncs);
NP_EXPORT(NPError) NP_Initialize(NPNetscapeFuncs* pFuncs);
NP_EXPORT(NPError) NP_Shutdown(void);

namespace {

TEST(VmPlugInEntryTest, EntryPointsRefuseSmallTables) {
  EXPECT_EQ(NP_GetEntryPoints(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
  NPPluginFuncs funcs;
  std::memset(&funcs, 0, sizeof funcs);
  // One byte short is refused before anything is written: version and newp still hold the zeros
  // from memset.
  funcs.size = NP_PLUGINFUNCS_SIZE - 1;
  EXPECT_EQ(NP_GetEntryPoints(&funcs), NPERR_INVALID_FUNCTABLE_ERROR);
  EXPECT_EQ(funcs.version, 0);
  EXPECT_EQ(funcs.newp, nullptr);
  // The size is a minimum, not an exact match, so a table eight bytes longer is filled in the same
  // way.
  for (uint16 size : {(uint16)NP_PLUGINFUNCS_SIZE, (uint16)(NP_PLUGINFUNCS_SIZE + 8)}) {
    // A non-zero fill makes the null check on event meaningful: a field left untouched would hold
    // 0xAB bytes, not null.
    std::memset(&funcs, 0xAB, sizeof funcs);
    funcs.size = size;
    ASSERT_EQ(NP_GetEntryPoints(&funcs), NPERR_NO_ERROR);
    EXPECT_EQ(funcs.size, size) << "the size field is the browser's";
    EXPECT_EQ(funcs.version, 6);
    EXPECT_EQ(funcs.newp, &NPP_New);
    EXPECT_EQ(funcs.destroy, &NPP_Destroy);
    EXPECT_EQ(funcs.setwindow, &NPP_SetWindow);
    EXPECT_EQ(funcs.newstream, &NPP_NewStream);
    EXPECT_EQ(funcs.destroystream, &NPP_DestroyStream);
    EXPECT_EQ(funcs.asfile, &NPP_StreamAsFile);
    EXPECT_EQ(funcs.writeready, &NPP_WriteReady);
    EXPECT_EQ(funcs.write, &NPP_Write);
    EXPECT_EQ(funcs.print, &NPP_Print);
    EXPECT_EQ(funcs.event, nullptr);
  }
}

TEST(VmPlugInEntryTest, InitializeRecordsTheTableBeforeCheckingIt) {
  EXPECT_EQ(NP_Initialize(nullptr), NPERR_INVALID_FUNCTABLE_ERROR);
  EXPECT_EQ(VmGetBrowserFuncs(), nullptr);
  // The major version is the high byte: 0x0100 is major 1 and refused although its size is right,
  // while 0x0006 and 0x0009 differ only in the minor version and both pass.
  struct Row {
    uint16 version;
    uint16 size;
    NPError result;
  } rows[] = {
      {0x0100, (uint16)NP_NETSCAPEFUNCS_SIZE, NPERR_INCOMPATIBLE_VERSION_ERROR},
      {0x0006, (uint16)(NP_NETSCAPEFUNCS_SIZE - 1), NPERR_INVALID_FUNCTABLE_ERROR},
      {0x0006, (uint16)NP_NETSCAPEFUNCS_SIZE, NPERR_NO_ERROR},
      {0x0009, (uint16)NP_NETSCAPEFUNCS_SIZE, NPERR_NO_ERROR},
  };
  for (const Row& r : rows) {
    NPNetscapeFuncs browser{};
    browser.version = r.version;
    browser.size = r.size;
    EXPECT_EQ(NP_Initialize(&browser), r.result) << "version " << r.version << " size " << r.size;
    // This holds for the refused rows too, so even a failed NP_Initialize needs its NP_Shutdown,
    // or the pointer would outlive this pass's local table.
    EXPECT_EQ(VmGetBrowserFuncs(), &browser);
    EXPECT_EQ(NP_Shutdown(), NPERR_NO_ERROR);
    EXPECT_EQ(VmGetBrowserFuncs(), nullptr);
  }
}

TEST(VmPlugInEntryTest, InstanceCallsRefuseNullHandles) {
  NPWindow window{};
  EXPECT_EQ(NPP_New(nullptr, nullptr, NP_FULL, 0, nullptr, nullptr, nullptr), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(NPP_Destroy(nullptr, nullptr), NPERR_INVALID_INSTANCE_ERROR);
  // The window is checked before the instance: with both null the error is the generic one, and
  // only a real window brings out the invalid instance.
  EXPECT_EQ(NPP_SetWindow(nullptr, nullptr), NPERR_GENERIC_ERROR);
  EXPECT_EQ(NPP_SetWindow(nullptr, &window), NPERR_INVALID_INSTANCE_ERROR);
  NPP_t npp{};
  EXPECT_EQ(NPP_SetWindow(&npp, &window), NPERR_GENERIC_ERROR) << "no record";
  uint16 type = 0;
  EXPECT_EQ(NPP_NewStream(nullptr, nullptr, nullptr, FALSE, &type), NPERR_INVALID_INSTANCE_ERROR);
  EXPECT_EQ(NPP_DestroyStream(nullptr, nullptr, NPRES_DONE), NPERR_INVALID_INSTANCE_ERROR);
  // Without an instance, data is still accepted: Write returns the full 1234 bytes offered, which
  // tells the browser they were consumed.
  EXPECT_EQ(NPP_WriteReady(nullptr, nullptr), 0x0FFFFFFF);
  EXPECT_EQ(NPP_Write(nullptr, nullptr, 0, 1234, nullptr), 1234);
  NPP_StreamAsFile(nullptr, nullptr, nullptr);
  NPP_Print(nullptr, nullptr);
}

// Digits count up to the first other character, so "240px" gives 240 and "px240" gives 0; leading
// blanks are skipped and a minus sign is kept. Names match in any case but only whole, so
// "heightx" sets nothing.
TEST(VmPlugInEntryTest, EmbedArgumentsAreReadLikeStrtol) {
  struct Row {
    const char* name;
    const char* value;
    int width, height;
  } rows[] = {
      {"WIDTH", "320", 320, 0},   {"height", "240px", 0, 240}, {"width", "px240", 0, 0},
      {"Width", "  -12", -12, 0}, {"src", "500", 0, 0},        {"heightx", "5", 0, 0},
  };
  for (const Row& r : rows) {
    NPP_t npp{};
    char* argn[] = {const_cast<char*>(r.name)};
    char* argv[] = {const_cast<char*>(r.value)};
    ASSERT_EQ(NPP_New(nullptr, &npp, NP_EMBED, 1, argn, argv, nullptr), NPERR_NO_ERROR);
    auto* self = static_cast<VmPlugInInstance*>(npp.pdata);
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->m_nEmbedWidth, r.width) << r.name << "=" << r.value;
    EXPECT_EQ(self->m_nEmbedHeight, r.height) << r.name << "=" << r.value;
    EXPECT_EQ(self->m_nMode, NP_EMBED);
    EXPECT_EQ(self->m_pWnd, nullptr);
    // Destroyed without ever having had a window.
    EXPECT_EQ(NPP_Destroy(&npp, nullptr), NPERR_NO_ERROR);
    EXPECT_EQ(npp.pdata, nullptr) << "the handle must not keep the deleted record";
  }
}

TEST(VmPlugInEntryTest, EveryStreamIsTakenAsAFile) {
  NPP_t npp{};
  ASSERT_EQ(NPP_New(nullptr, &npp, NP_FULL, 0, nullptr, nullptr, nullptr), NPERR_NO_ERROR);
  for (const char* type : {"x-world/x-vrml", "image/gif", "text/html", ""}) {
    for (NPBool seekable : {FALSE, TRUE}) {
      NPStream stream{};
      stream.url = "http://h/a.gif";
      // Starts at another type, so that NP_ASFILE below can only come from NPP_NewStream.
      uint16 stype = NP_NORMAL;
      EXPECT_EQ(NPP_NewStream(&npp, const_cast<char*>(type), &stream, seekable, &stype), NPERR_NO_ERROR);
      EXPECT_EQ(stype, NP_ASFILE) << type;
      EXPECT_EQ(stream.pdata, npp.pdata);
    }
  }
  NPP_Destroy(&npp, nullptr);
}

// The flag starts TRUE and a full page must set it to FALSE, which leaves the printing to the
// browser; in EMBED mode it must stay as it was. The handle has no record, so the answer depends
// on the mode alone.
TEST(VmPlugInEntryTest, AFullPageIsPrintedByTheBrowser) {
  NPP_t npp{};
  for (uint16 mode : {(uint16)NP_FULL, (uint16)NP_EMBED}) {
    NPPrint print{};
    print.mode = mode;
    print.print.fullPrint.pluginPrinted = TRUE;
    NPP_Print(&npp, &print);
    EXPECT_EQ(print.print.fullPrint.pluginPrinted, mode == NP_FULL ? FALSE : TRUE) << mode;
  }
}

}  // namespace
