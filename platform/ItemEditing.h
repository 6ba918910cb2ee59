#pragma once

class QAbstractItemView;

// Makes Tab leave view for the next control (Shift+Tab for the one before), also while a cell is being
// written: the text typed is kept. Without it Qt's Tab goes from cell to cell and never leaves a table.
void LetTabLeave(QAbstractItemView* view);
