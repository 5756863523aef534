#pragma once

class QTreeWidget;

// Sets up a list of instruments: one row a unit, selected whole, with the columns "Instr. Addr",
// "User Code" and "Ser.Num.", each at least as wide as its header in the window font.
void InitInstrListWidget(QTreeWidget* pList, int nUserCodeWidth);
