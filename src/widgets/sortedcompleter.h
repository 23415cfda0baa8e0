#pragma once

class QComboBox;

// Gives an editable box a completer that stays cheap with thousands of items: QComboBox's
// own completer scans every row at each added item while a prefix is being completed. This
// one looks the prefix up in a case-insensitively sorted copy of the items' texts, so
// completion still ignores letter case; the copy is made again only when a completion needs
// it after the items changed, so big blocks of rows going in or out cost it nothing.
void installSortedCompleter(QComboBox *box);
