#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QObject>
#include <QString>

// Once per process, has assistive technology take MakeFor(widget) as the
// interface of every widget of class Widget, which must be a Q_OBJECT class.
// Call it before a widget of the class can be asked about: in its constructor.
template <class Widget, QAccessibleInterface* (*MakeFor)(Widget*)>
void InstallAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(
            [](const QString& className, QObject* object) -> QAccessibleInterface* {
                auto* widget = qobject_cast<Widget*>(object);
                if (widget == nullptr ||
                    className != QLatin1String(Widget::staticMetaObject.className())) {
                    return nullptr;
                }
                return MakeFor(widget);
            });
        return true;
    }();
    Q_UNUSED(installed);
}

// For a widget that needs no more than the role the toolkit cannot guess.
template <class Widget, QAccessible::Role kRole>
QAccessibleInterface* AccessibleInRole(Widget* widget) {
    return new QAccessibleWidget(widget, kRole);
}
