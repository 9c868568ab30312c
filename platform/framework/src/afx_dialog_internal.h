// Between the framework's dialog sources.
#pragma once

class CDialog;

// Names the dialog object that the next dialog made on this thread belongs
// to (AfxDlgProc hooks them together).
void AfxSetPendingDialog(CDialog* pDialog);
