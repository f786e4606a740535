// Writes a parsed component text onto a live Qt object by property name:
// Q_PROPERTY values, dotted names into nested objects, collections replaced
// item by item, and event properties bound to slots of the owner window.
#pragma once

#include "skin/QVCompText.h"
#include "skin/qt/QVCollection.h"

#include <QObject>
#include <string>
#include <vector>

// Sets every property of object on subject; an unknown property or a bad value
// is skipped and described in errors, and reading goes on. An event property
// (a signal of the subject, "OnMapClick") names a slot or invokable method of
// eventOwner, which is connected in place of the one bound before. Runs the
// subject's invokable "Loaded()" afterwards when it has one.
void ReadComponentInto(QObject *subject, const TCompObject &object, QObject *eventOwner,
                       std::vector<std::string> *errors = nullptr);

// Cursor names of the platform ("crHandPoint") and their numbers.
bool CursorIdentToNumber(const std::string &ident, int &number);
