#pragma once

#include <QAccessible>
#include <QString>
#include <vector>

#include "platform/PageControlAccessible.h"

// While alive, what our controls announce to a screen reader is kept here: each event's type and
// the accessible name of what it is about, with the child's index in front for a child (a tab).
class AccessibleEvents {
  public:
    struct Event {
        QAccessible::Event type;
        int child;
        QString name;  // of the child when there is one, else of the object
    };

    AccessibleEvents() {
        SetScreenReaderListener([this](QAccessibleEvent& event) {
            QAccessibleInterface* about = event.accessibleInterface();
            events.push_back(
                {event.type(), event.child(), about ? about->text(QAccessible::Name) : QString()});
        });
    }
    ~AccessibleEvents() { SetScreenReaderListener(nullptr); }
    AccessibleEvents(const AccessibleEvents&) = delete;
    AccessibleEvents& operator=(const AccessibleEvents&) = delete;

    std::vector<Event> events;

    // The events of type, in order, as "child:name" (or "name" with no child).
    std::vector<QString> Of(QAccessible::Event type) const {
        std::vector<QString> out;
        for (const Event& e : events) {
            if (e.type == type)
                out.push_back(e.child >= 0 ? QStringLiteral("%1:%2").arg(e.child).arg(e.name) : e.name);
        }
        return out;
    }
};
