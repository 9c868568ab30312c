/*
 * Moves a three-cell light back and forth along the strip and paints it. Step changes only the
 * position and direction, while Draw paints whatever position it finds, so one shows movement only
 * when calls to the two alternate.
 */
#include "shell/VmBusyMeter.h"

namespace {

// The ramp, one colour for every four cells.
constexpr COLORREF kRamp[] = {
    RGB(128, 0, 0), RGB(191, 0, 0), RGB(255, 0, 0),   RGB(255, 64, 0),
    RGB(255, 128, 0), RGB(255, 160, 0), RGB(255, 191, 0), RGB(255, 255, 0),
};
constexpr int kCellsPerColour = 4;
constexpr COLORREF kBlack = RGB(0, 0, 0);

}  // namespace

VmBusyMeter::VmBusyMeter(int x, int y, int cellWidth, int cellHeight, int gap)
    : m_x(x),
      m_y(y),
      m_nCellHeight(cellHeight),
      m_nCellWidth(cellWidth),
      m_nGap(gap),
      m_bRunning(FALSE),
      m_bUp(TRUE),
      m_nPosition(0) {}

COLORREF VmBusyMeter::CellColour(int i) {
  if (i < 0) i = 0;
  // With four cells to a colour, cell 31 gives 31 / 4 = 7, the last entry of the ramp; a larger
  // index would read past it.
  if (i > kLastCell) i = kLastCell;
  return kRamp[i / kCellsPerColour];
}

void VmBusyMeter::Step() {
  if (m_bUp) {
    // The direction flips on arrival, so 31 is shown for one step and the next gives 30.
    if (++m_nPosition >= kLastCell) m_bUp = FALSE;
  } else {
    if (--m_nPosition <= 0) m_bUp = TRUE;
  }
}

void VmBusyMeter::Draw(CDC* pDC, int x, int y) const {
  if (!m_bRunning || !pDC) return;
  int first = m_nPosition - 1 < 0 ? 0 : m_nPosition - 1;
  int last = m_nPosition + 1 > kLastCell ? kLastCell : m_nPosition + 1;
  for (int i = first; i <= last; ++i)
    pDC->FillSolidRect(x + CellLeft(i), y, m_nCellWidth, m_nCellHeight, CellColour(i));
  // The cells left lit by the last step go dark; the gaps between the lit
  // cells are never painted.
  if (m_nPosition >= 2) {
    // At position 0 or 1 the first lit cell is cell 0 and this width would be -1, hence the test
    // for 2.
    int end = x + CellLeft(first) - 1;
    pDC->FillSolidRect(x, y, end - x, m_nCellHeight, kBlack);
  }
  if (m_nPosition < kLastCell) {
    int start = x + CellLeft(last) + m_nCellWidth + 1;
    int end = x + GetWidth();
    if (end > start) pDC->FillSolidRect(start, y, end - start, m_nCellHeight, kBlack);
  }
}
