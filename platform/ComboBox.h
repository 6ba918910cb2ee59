#pragma once

class QComboBox;

// Makes box an editable combo box that completes as the user types: after a typed character, the
// first item (in list order) that begins with the whole text, ignoring case, lends its remaining
// characters, appended and selected so the next key replaces them. The typed characters stay as
// typed; a text that begins no item stays as it is; deleting never completes. Typed text is never
// added to the list.
void EnableInlineCompletion(QComboBox* box);
