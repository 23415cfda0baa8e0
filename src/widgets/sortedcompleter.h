#pragma once

class QComboBox;

// Gives an editable box a completer that stays cheap with thousands of items: QComboBox's
// own completer scans every row at each added item while a prefix is being completed. This
// one looks the prefix up in a case-insensitively sorted copy of the items' texts, so
// completion still ignores letter case; blocks of rows going in or out are merged into the
// copy, which costs a pass over it but never a sort of the whole list.
void installSortedCompleter(QComboBox *box);
