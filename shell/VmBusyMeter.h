// The control panel's busy meter: a strip of 32 cells in which three lit
// cells bounce from one end to the other while the scene's geometry is
// being built.
#pragma once

#include <afxwin.h>

class VmBusyMeter {
 public:
  static constexpr int kCells = 32;
  static constexpr int kLastCell = kCells - 1;

  VmBusyMeter(int x, int y, int cellWidth, int cellHeight, int gap);

  void SetRunning(BOOL bRunning) { m_bRunning = bRunning; }
  BOOL IsRunning() const { return m_bRunning; }
  int GetPosition() const { return m_nPosition; }
  BOOL IsGoingUp() const { return m_bUp; }
  // Where the strip lies in the panel's image.
  int GetX() const { return m_x; }
  int GetY() const { return m_y; }
  // Width of the whole strip: 32 cells with their gaps (384 pixels).
  int GetWidth() const { return kCells * Pitch(); }

  // One step of the bounce: up to cell 31, then down to cell 0, and so on.
  void Step();
  // Draws the lit cells at (x, y) and clears the rest of the strip with
  // black; nothing while the meter is not running.
  void Draw(CDC* pDC, int x, int y) const;

  // Colour of cell i (0 .. 31): dark red at the bottom to yellow at the top.
  static COLORREF CellColour(int i);
  // Left edge of cell i relative to the strip's left edge.
  int CellLeft(int i) const { return i * Pitch(); }

 private:
  int Pitch() const { return m_nCellWidth + m_nGap; }

  int m_x;
  int m_y;
  int m_nCellHeight;
  int m_nCellWidth;
  int m_nGap;
  BOOL m_bRunning;
  BOOL m_bUp;
  short m_nPosition;  // carries over from one busy period to the next
};
