#pragma once

class QComboBox;

// Gives an editable box a completer that stays cheap with thousands of items: QComboBox's
// own completer scans every row at each added item while a prefix is being completed. This
// one looks the prefix up in a case-insensitively sorted view of the items, so completion
// still ignores letter case.
void installSortedCompleter(QComboBox *box);
