#pragma once

#include <QString>

// Who is being declared, as the declaration windows show it on their tab row: the selected
// company's code, name and RIF, or why there is none.
QString SelectedCompanyLine();
