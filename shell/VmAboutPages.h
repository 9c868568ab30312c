// The about sheet's three pages: the viewer with its version, the maker, and
// the credits. Each shows the same picture on its left and sets its texts
// in sizes of "Arial" made for the screen.
#pragma once

#include <afxdlgs.h>

#include <cstdint>

#include "shell/VmBitmapButton.h"

// What the three pages share: the picture and the making of their fonts.
class VmAboutPage : public CPropertyPage {
  DECLARE_DYNAMIC(VmAboutPage)

 public:
  static constexpr UINT kPictureControl = 1060;
  static constexpr UINT kPicture = 142;
  // Left and centred vertically (0x08 | 0x04).
  static constexpr UINT kPicturePlace = VmBitmapButton::kLeft | VmBitmapButton::kCentreVertically;

  // A font of face "Arial", `points` high on the screen, for the about texts.
  static BOOL MakeFont(CFont& font, int points, int weight, BOOL italic = FALSE);

 protected:
  explicit VmAboutPage(UINT nIDTemplate);
  // Takes over the page's picture control and places the picture.
  void PlacePicture();
  // Gives the control the font without redrawing it; a control the
  // template lacks is skipped.
  static void UseFont(CWnd& control, CFont& font);

  VmBitmapButton m_picture;
};

// The viewer: its name and version, and the legal texts.
class VmViewerAbout : public VmAboutPage {
  DECLARE_DYNAMIC(VmViewerAbout)

 public:
  static constexpr UINT kTemplate = 512;
  static constexpr UINT kVersionControl = 1104;
  // Put in place of the "%s" of the version text.
  static constexpr const char* kBuildSuffix = "b2";

  VmViewerAbout();
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  CStatic m_version, m_legalLine, m_legalHeading, m_legalNotice;
  CFont m_versionFont, m_legalLineFont, m_legalHeadingFont, m_legalNoticeFont;
};

// The maker: name, description, its other product, web and mail address,
// telephone.
class VmVelmireAbout : public VmAboutPage {
  DECLARE_DYNAMIC(VmVelmireAbout)

 public:
  static constexpr UINT kTemplate = 518;

  VmVelmireAbout();
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  CStatic m_name, m_description, m_product, m_address, m_mail, m_phone;
  CFont m_nameFont, m_textFont, m_contactFont;
};

// The credits: a heading and five names in an order shuffled at every
// opening, starting from the order the last opening left.
class VmTeamAbout : public VmAboutPage {
  DECLARE_DYNAMIC(VmTeamAbout)

 public:
  static constexpr UINT kTemplate = 516;
  static constexpr int kCreditCount = 5;
  static constexpr UINT kFirstNameControl = 1075;

  VmTeamAbout();
  BOOL OnInitDialog() override;

  // 30 random swaps of the module-wide credits table, seeded with the
  // current time in seconds (or what SetSeedSource gave).
  static void ShuffleNames();
  static void ShuffleNames(uint32_t seed);
  // The string id of the name shown at position i (0 .. 4), 0 outside.
  static UINT GetCredit(int i);
  // Where ShuffleNames() takes its seed; the clock by default, NULL
  // restores it. Returns the previous source.
  typedef uint32_t (*SeedSource)();
  static SeedSource SetSeedSource(SeedSource source);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

  CStatic m_heading;
  CStatic m_names[kCreditCount];
  CFont m_headingFont, m_nameFont;
};
