#pragma once

#include <functional>

#include "common/CalendarDate.h"

// The current local date. Tests fix it with SetTodayProvider; an empty provider gives the
// system's date back.
CalendarDate Today();
void SetTodayProvider(std::function<CalendarDate()> provider);
