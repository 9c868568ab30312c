/*
 * Fills three property pages as their dialogs are initialised. The base OnInitDialog runs
 * DoDataExchange, which attaches the controls, and only after it can the picture be placed, texts
 * be set and fonts be assigned. The credits page reads its names from a module-wide table that is
 * shuffled in place, so it must shuffle before it loads them. Fonts are members of the pages
 * because a control uses a font without owning it.
 */
#include "shell/VmAboutPages.h"

#include <ctime>

#include "scene/VmRandom.h"

namespace {

constexpr int kPointsPerInch = 72;
constexpr int kShuffleRounds = 30;

// Ids of the texts.
constexpr int kLegalLine = 1105, kLegalNotice = 1106, kLegalHeading = 1107;
constexpr int kMakerDescription = 1110, kMakerProduct = 1111, kMakerName = 1112, kMakerAddress = 1113,
              kMakerMail = 1114, kMakerPhone = 1115;
constexpr int kTeamHeading = 1116;

// The names credited, by string id; the order lasts as long as the module.
UINT g_credits[VmTeamAbout::kCreditCount] = {61464, 61466, 61467, 61465, 61468};

// Openings within the same second get the same seed, but each shuffle starts from the order the
// previous one left.
uint32_t SecondsNow() { return static_cast<uint32_t>(std::time(nullptr)); }
VmTeamAbout::SeedSource g_seedSource = SecondsNow;

}  // namespace

// ---- VmAboutPage ------------------------------------------------------------------

IMPLEMENT_DYNAMIC(VmAboutPage, CPropertyPage)

VmAboutPage::VmAboutPage(UINT nIDTemplate) : CPropertyPage(nIDTemplate), m_picture(kPicture) {}

// The negative height asks for the height of the characters rather than of the line cell. Integer
// division drops the fraction: 14 points at 96 pixels per inch are 1344 / 72, so 18 pixels.
// Without a screen context 96 is assumed.
BOOL VmAboutPage::MakeFont(CFont& font, int points, int weight, BOOL italic) {
  HDC screen = ::GetDC(NULL);
  int perInch = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ::ReleaseDC(NULL, screen);
  // CreateFont needs an object that holds no font, so an earlier one is released first and the
  // function can be called again on the same member.
  font.DeleteObject();
  return font.CreateFont(-(points * perInch / kPointsPerInch), 0, 0, 0, weight, BYTE(italic ? 1 : 0), 0, 0,
                         ANSI_CHARSET, OUT_STROKE_PRECIS, CLIP_STROKE_PRECIS, DEFAULT_QUALITY,
                         DEFAULT_PITCH | FF_DONTCARE, "Arial");
}

void VmAboutPage::UseFont(CWnd& control, CFont& font) {
  // If the font could not be made, the control keeps the one it has.
  if (control.GetSafeHwnd() && font.GetSafeHandle()) control.SetFont(&font, FALSE);
}

void VmAboutPage::PlacePicture() {
  // The control may be subclassed only once; a later call finds the window attached and just
  // places the picture again. A page without the control shows no picture.
  if (!m_picture.GetSafeHwnd() && !m_picture.SubclassDlgItem(kPictureControl, this)) return;
  m_picture.Place(kPicturePlace);
}

// ---- VmViewerAbout ------------------------------------------------------------------

IMPLEMENT_DYNAMIC(VmViewerAbout, VmAboutPage)

VmViewerAbout::VmViewerAbout() : VmAboutPage(kTemplate) {}

// Runs again when the page is reactivated, because the base OnSetActive exchanges data;
// DDX_Control leaves members alone that are already attached.
void VmViewerAbout::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, kVersionControl, m_version);
  DDX_Control(pDX, kLegalLine, m_legalLine);
  DDX_Control(pDX, kLegalHeading, m_legalHeading);
  DDX_Control(pDX, kLegalNotice, m_legalNotice);
}

BOOL VmViewerAbout::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  PlacePicture();
  // Tells the sheet that nothing can be cancelled any more; OnSetActive repeats it whenever this
  // page is shown.
  CancelToClose();
  // The template's version text holds a "%s" for the build suffix. It is
  // filled by replacing the first "%s" rather than as a printf format, so a
  // text with other '%' signs cannot make the formatting read arguments
  // that are not there.
  if (m_version.GetSafeHwnd()) {
    CString text;
    m_version.GetWindowText(text);
    int at = text.Find("%s");
    // The 2 skips the "%s" itself: "1.0 %s" has it at 4, so "1.0 " + "b2" + "" gives "1.0 b2". A
    // text without the mark is written back unchanged.
    if (at >= 0) text = text.Left(at) + kBuildSuffix + text.Mid(at + 2);
    m_version.SetWindowText(text);
  }
  MakeFont(m_versionFont, 14, FW_BOLD);
  MakeFont(m_legalLineFont, 9, FW_BOLD);
  MakeFont(m_legalHeadingFont, 8, FW_BOLD);
  MakeFont(m_legalNoticeFont, 6, FW_MEDIUM);
  UseFont(m_version, m_versionFont);
  UseFont(m_legalLine, m_legalLineFont);
  UseFont(m_legalHeading, m_legalHeadingFont);
  UseFont(m_legalNotice, m_legalNoticeFont);
  return TRUE;
}

BOOL VmViewerAbout::OnSetActive() {
  BOOL result = CPropertyPage::OnSetActive();
  CancelToClose();
  return result;
}

// ---- VmVelmireAbout -----------------------------------------------------------------

IMPLEMENT_DYNAMIC(VmVelmireAbout, VmAboutPage)

VmVelmireAbout::VmVelmireAbout() : VmAboutPage(kTemplate) {}

void VmVelmireAbout::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, kMakerName, m_name);
  DDX_Control(pDX, kMakerDescription, m_description);
  DDX_Control(pDX, kMakerProduct, m_product);
  DDX_Control(pDX, kMakerAddress, m_address);
  DDX_Control(pDX, kMakerMail, m_mail);
  DDX_Control(pDX, kMakerPhone, m_phone);
}

BOOL VmVelmireAbout::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  PlacePicture();
  CancelToClose();
  MakeFont(m_nameFont, 12, FW_BOLD);
  MakeFont(m_textFont, 10, FW_NORMAL);
  MakeFont(m_contactFont, 9, FW_NORMAL);
  UseFont(m_name, m_nameFont);
  // One font serves several controls, so remaking or deleting m_textFont affects all three of
  // them.
  for (CStatic* text : {&m_description, &m_product, &m_address}) UseFont(*text, m_textFont);
  for (CStatic* text : {&m_mail, &m_phone}) UseFont(*text, m_contactFont);
  return TRUE;
}

BOOL VmVelmireAbout::OnSetActive() {
  BOOL result = CPropertyPage::OnSetActive();
  CancelToClose();
  return result;
}

// ---- VmTeamAbout --------------------------------------------------------------------

IMPLEMENT_DYNAMIC(VmTeamAbout, VmAboutPage)

VmTeamAbout::VmTeamAbout() : VmAboutPage(kTemplate) {}

void VmTeamAbout::DoDataExchange(CDataExchange* pDX) {
  CPropertyPage::DoDataExchange(pDX);
  DDX_Control(pDX, kTeamHeading, m_heading);
  // The template must number the name controls consecutively: 1075 belongs to m_names[0] and 1079
  // to m_names[4].
  for (int i = 0; i < kCreditCount; ++i) DDX_Control(pDX, int(kFirstNameControl) + i, m_names[i]);
}

BOOL VmTeamAbout::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  PlacePicture();
  // Has to come before the loop, which shows the table in its new order.
  ShuffleNames();
  for (int i = 0; i < kCreditCount; ++i) {
    if (!::GetDlgItem(m_hWnd, int(kFirstNameControl) + i)) continue;
    CString name;
    // A string that cannot be loaded leaves the name empty, and the control is then blanked.
    name.LoadString(g_credits[i]);
    ::SetDlgItemTextA(m_hWnd, int(kFirstNameControl) + i, name);
  }
  MakeFont(m_headingFont, 12, FW_BOLD);
  MakeFont(m_nameFont, 10, FW_NORMAL, TRUE);
  UseFont(m_heading, m_headingFont);
  for (CStatic& name : m_names) UseFont(name, m_nameFont);
  return TRUE;
}

void VmTeamAbout::ShuffleNames() { ShuffleNames(g_seedSource()); }

// The generator is the program's own 15-bit one (VmRandom::kMax 32767), not
// the C library's rand(): with a larger RAND_MAX the scaled value would lie
// far outside the table. Both indexes lie in 0 .. 4, the ends half as
// likely as the others.
void VmTeamAbout::ShuffleNames(uint32_t seed) {
  VmRandom random(seed);
  for (int round = 0; round < kShuffleRounds; ++round) {
    // Scales the draw to 0 .. 4 and rounds to the nearest index: 4095 gives 0.4999 + 0.5 and so 0,
    // 4096 gives 1, and the largest draw, 32767, gives 4.5 and so 4, still inside the table.
    int i = int(random.Next() / double(VmRandom::kMax) * (kCreditCount - 1) + 0.5);
    int j = int(random.Next() / double(VmRandom::kMax) * (kCreditCount - 1) + 0.5);
    // Equal indexes use up a round without a swap. Entries are only exchanged, so each name stays
    // in the table exactly once.
    if (i != j) {
      UINT kept = g_credits[i];
      g_credits[i] = g_credits[j];
      g_credits[j] = kept;
    }
  }
}

UINT VmTeamAbout::GetCredit(int i) { return i >= 0 && i < kCreditCount ? g_credits[i] : 0; }

// The stored pointer is never null, which lets ShuffleNames() call it untested. Passing the
// returned source back in restores the earlier state.
VmTeamAbout::SeedSource VmTeamAbout::SetSeedSource(SeedSource source) {
  SeedSource previous = g_seedSource;
  g_seedSource = source ? source : SecondsNow;
  return previous;
}
