/*
 * Gives the current date from the system clock unless a provider is set, which is then asked again
 * at each call.
 */
#include "platform/Today.h"

#include <QDate>

namespace {
std::function<CalendarDate()>& Provider() {
    static std::function<CalendarDate()> provider;
    return provider;
}
}  // namespace

CalendarDate Today() {
    if (Provider()) return Provider()();
    const QDate date = QDate::currentDate();
    return {date.year(), date.month(), date.day()};
}

void SetTodayProvider(std::function<CalendarDate()> provider) { Provider() = std::move(provider); }
