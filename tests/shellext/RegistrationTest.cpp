// regsvr32 registers both shell extensions with exactly their entries, and unregistering leaves
// nothing of them behind (and the shell's own keys as they were).
#include <gtest/gtest.h>
#include "ShellExt.h"

namespace {

using shx::KeyExists;
using shx::Value;

// One expected registry string: the hive, the subkey path, the value name (null means the key's
// default value) and the text it must hold once registered. After unregistering, an entry with a
// null name requires its whole key to be gone, while a named entry requires only that value to be
// gone.
struct Entry {
  HKEY root;
  std::string key;
  const char* name;
  std::string value;
};

// Builds the CLSID subkey under HKEY_CLASSES_ROOT for each DLL's class. For example, BandKey()
// gives "CLSID\\{16A5F61D-28A4-4BC3-8179-002BCE044340}".
std::string BandKey() { return std::string("CLSID\\") + shx::kBandClsid; }
std::string MenuKey() { return std::string("CLSID\\") + shx::kMenuClsid; }
const char kApproved[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Shell Extensions\\Approved";
// Expected and ShellParents both walk this list. Adding a class therefore adds both its handler
// entry and its three shell-owned parent keys to the checks.
const char* const kMenuClasses[] = {"*", "lnkfile", "folder", "InternetShortcut", "xnkfile", "Directory\\Background"};
// For example, HandlerKey("*") gives "*\\ShellEx\\ContextMenuHandlers\\QRW.Plurana", whose default
// value must be the menu CLSID.
std::string HandlerKey(const char* cls) { return std::string(cls) + "\\ShellEx\\ContextMenuHandlers\\QRW.Plurana"; }
std::string CategoryKey() { return BandKey() + "\\Implemented Categories\\{00021492-0000-0000-C000-000000000046}"; }

std::vector<Entry> Expected() {
  const std::string band = BandKey(), menu = MenuKey();
  std::vector<Entry> e = {
      {HKEY_CLASSES_ROOT, band, nullptr, "Plurana Virtual Desktops"},
      {HKEY_CLASSES_ROOT, band + "\\InprocServer32", nullptr, plt::BinPath(shx::kBandDll)},
      {HKEY_CLASSES_ROOT, band + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {HKEY_LOCAL_MACHINE, kApproved, shx::kBandClsid, "Plurana Virtual Desktops"},
      {HKEY_CLASSES_ROOT, "PlCtxMenuHandler.CtxMenuHandler.1", nullptr, "CtxMenuHandler Class"},
      {HKEY_CLASSES_ROOT, "PlCtxMenuHandler.CtxMenuHandler.1\\CLSID", nullptr, shx::kMenuClsid},
      {HKEY_CLASSES_ROOT, "PlCtxMenuHandler.CtxMenuHandler", nullptr, "CtxMenuHandler Class"},
      {HKEY_CLASSES_ROOT, "PlCtxMenuHandler.CtxMenuHandler\\CLSID", nullptr, shx::kMenuClsid},
      {HKEY_CLASSES_ROOT, "PlCtxMenuHandler.CtxMenuHandler\\CurVer", nullptr, "PlCtxMenuHandler.CtxMenuHandler.1"},
      {HKEY_CLASSES_ROOT, menu, nullptr, "CtxMenuHandler Class"},
      {HKEY_CLASSES_ROOT, menu + "\\ProgID", nullptr, "PlCtxMenuHandler.CtxMenuHandler.1"},
      {HKEY_CLASSES_ROOT, menu + "\\VersionIndependentProgID", nullptr, "PlCtxMenuHandler.CtxMenuHandler"},
      {HKEY_CLASSES_ROOT, menu + "\\InprocServer32", nullptr, plt::BinPath(shx::kMenuDll)},
      {HKEY_CLASSES_ROOT, menu + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {HKEY_CLASSES_ROOT, menu + "\\TypeLib", nullptr, shx::kMenuLibid},
      {HKEY_CLASSES_ROOT, std::string("TypeLib\\") + shx::kMenuLibid + "\\1.0", nullptr, "PlCtxMenuHandler 1.0 Type Library"},
  };
  // The 16 listed entries plus one handler per class give 22 entries for the six classes.
  for (const char* cls : kMenuClasses) e.push_back({HKEY_CLASSES_ROOT, HandlerKey(cls), nullptr, shx::kMenuClsid});
  return e;
}

// Keys that hold our entries but belong to the shell: they stay as they were found.
std::vector<std::string> ShellParents() {
  // Three levels per class (the class key, ShellEx and ContextMenuHandlers) make 18 keys for the
  // six classes.
  std::vector<std::string> keys;
  for (const char* cls : kMenuClasses) {
    keys.push_back(cls);
    keys.push_back(std::string(cls) + "\\ShellEx");
    keys.push_back(std::string(cls) + "\\ShellEx\\ContextMenuHandlers");
  }
  return keys;
}

// Records presence as the key's own path, or "-" when absent. The before and after vectors then
// compare element by element, and a mismatch shows which key changed.
std::string Exists(HKEY root, const std::string& key) { return KeyExists(root, key) ? key : "-"; }

TEST(Registration, Regsvr32WritesExactlyTheEntriesAndRemovesThemAgain) {
  std::vector<std::string> before;
  // Taken before registering, so the check after unregistering shows that no parent key was
  // deleted or newly created.
  for (const auto& k : ShellParents()) before.push_back(Exists(HKEY_CLASSES_ROOT, k));

  ASSERT_EQ(shx::Regsvr32(shx::kBandDll), 0);
  ASSERT_EQ(shx::Regsvr32(shx::kMenuDll), 0);
  // Compared case-insensitively, so paths and GUIDs may differ in case. The streamed key and value
  // name identify a failing entry.
  for (const Entry& e : Expected())
    EXPECT_STRCASEEQ(Value(e.root, e.key, e.name).c_str(), e.value.c_str()) << e.key << " " << (e.name ? e.name : "(default)");
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, MenuKey() + "\\Programmable"));
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, CategoryKey())) << "the band is in the desk-band category";

  // The DLLs are unregistered in the reverse order of their registration.
  EXPECT_EQ(shx::Regsvr32(shx::kMenuDll, true), 0);
  EXPECT_EQ(shx::Regsvr32(shx::kBandDll, true), 0);
  for (const Entry& e : Expected()) {
    // A named value is checked by value, not key, because its key may have to stay, as the
    // Approved key does.
    if (e.name) EXPECT_EQ(Value(e.root, e.key, e.name), "<missing>") << e.key << " " << e.name;
    else EXPECT_FALSE(KeyExists(e.root, e.key)) << e.key;
  }
  // The first two keys spell out kBandClsid and kMenuLibid. All three must be gone as whole keys,
  // not just emptied.
  for (const char* key : {"CLSID\\{16A5F61D-28A4-4BC3-8179-002BCE044340}", "TypeLib\\{654DC9BD-5F67-4267-A77C-C4E9FA07EA02}",
                          "Interface\\{A2875418-3F7C-47A7-9DDE-929C0826F307}"})
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, key)) << key;
  std::vector<std::string> after;
  for (const auto& k : ShellParents()) after.push_back(Exists(HKEY_CLASSES_ROOT, k));
  EXPECT_EQ(after, before) << "the shell's own keys are left as they were";
}

TEST(Registration, RepeatedRegistrationKeepsOneSetOfEntries) {
  // Two full rounds, with the menu DLL first this time, register both DLLs over entries that
  // already exist.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(shx::Regsvr32(shx::kMenuDll), 0);
    ASSERT_EQ(shx::Regsvr32(shx::kBandDll), 0);
  }
  // After two rounds the handler key holds the same single CLSID, and one round of unregistration
  // must still remove it and the band's CLSID key completely.
  EXPECT_EQ(Value(HKEY_CLASSES_ROOT, HandlerKey("*")), shx::kMenuClsid);
  EXPECT_EQ(shx::Regsvr32(shx::kMenuDll, true), 0);
  EXPECT_EQ(shx::Regsvr32(shx::kBandDll, true), 0);
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, HandlerKey("*")));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, BandKey()));
}

}  // namespace
