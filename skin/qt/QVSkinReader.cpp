// Component text onto Qt properties.
#include "skin/qt/QVSkinReader.h"

#include "foundation/QVCodepage.h"
#include "foundation/QVColors.h"
#include "foundation/qt/QVQtConvert.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QVariant>

namespace {

struct TCursorName {
  const char *Name;
  int Number;
};
// Looked up by CursorIdentToNumber in table order with a case-insensitive comparison, so
// "CRHANDPOINT" matches "crHandPoint".
constexpr TCursorName kCursors[] = {
    {"crDefault", 0},     {"crNone", -1},       {"crArrow", -2},    {"crCross", -3},
    {"crIBeam", -4},      {"crSize", -22},      {"crSizeNESW", -6}, {"crSizeNS", -7},
    {"crSizeNWSE", -8},   {"crSizeWE", -9},     {"crUpArrow", -10}, {"crHourGlass", -11},
    {"crDrag", -12},      {"crNoDrop", -13},    {"crHSplit", -14},  {"crVSplit", -15},
    {"crMultiDrag", -16}, {"crSQLWait", -17},   {"crNo", -18},      {"crAppStart", -19},
    {"crHelp", -20},      {"crHandPoint", -21}, {"crSizeAll", -22},
};

// errors_ may be null; failures are then dropped without a trace. owner_ is needed only for event
// properties.
class TReader {
public:
  TReader(QObject *owner, std::vector<std::string> *errors) : owner_(owner), errors_(errors) {}

  void ReadProps(QObject *target, const std::vector<TCompProp> &props) {
    for (const TCompProp &p : props) {
      try {
        ReadProp(target, p);
      } catch (const std::string &message) {
        if (errors_)
          errors_->push_back("line " + std::to_string(p.Line) + ": " + p.Name + ": " + message);
      }
    }
  }

private:
  void ReadProp(QObject *target, const TCompProp &p) {
    std::string name = p.Name;
    // Walk a dotted name through the nested objects.
    for (std::size_t dot; (dot = name.find('.')) != std::string::npos;) {
      const std::string head = name.substr(0, dot);
      const int index = target->metaObject()->indexOfProperty(head.c_str());
      if (index < 0) throw std::string("no property \"" + head + "\"");
      QObject *nested = target->metaObject()->property(index).read(target).value<QObject *>();
      if (!nested) throw std::string("\"" + head + "\" is no object");
      target = nested;
      name.erase(0, dot + 1);
    }
    const QMetaObject *meta = target->metaObject();
    const int index = meta->indexOfProperty(name.c_str());
    // A name that is no property may still be a signal. Only when it is neither is the property
    // reported unknown.
    if (index < 0) {
      if (BindEvent(target, name, p.Value)) return;
      throw std::string("no such property");
    }
    const QMetaProperty prop = meta->property(index);
    // A collection value replaces the old items rather than merging. Errors inside an item are
    // reported under that item's own line numbers.
    if (p.Value.Kind == TCompValue::TKind::Collection) {
      auto *collection = dynamic_cast<TQVCollection *>(prop.read(target).value<QObject *>());
      if (!collection) throw std::string("not a collection");
      collection->ClearItems();
      for (const TCompItem &item : p.Value.Items) {
        QObject *added = collection->AddItem();
        if (added) ReadProps(added, item.Props);
      }
      return;
    }
    if (!prop.isWritable()) throw std::string("read-only");
    const QVariant value = Convert(prop, p.Value);
    if (!prop.write(target, value)) throw std::string("value not accepted");
  }

  QVariant Convert(const QMetaProperty &prop, const TCompValue &v) {
    using K = TCompValue::TKind;
    if (prop.isFlagType()) {
      if (v.Kind != K::Set) throw std::string("expected a set");
      QByteArray keys;
      for (const std::string &e : v.Set)
        keys += (keys.isEmpty() ? "" : "|") + QByteArray(e.c_str());
      bool ok = v.Set.empty();
      const int value = v.Set.empty() ? 0 : prop.enumerator().keysToValue(keys.constData(), &ok);
      if (!ok) throw std::string("bad set element");
      return QVariant(value);
    }
    if (prop.isEnumType()) {
      // A bare integer is passed through for an enum without checking that it is one of the enum's
      // keys.
      if (v.Kind == K::Integer) return QVariant(int(v.Int));
      if (v.Kind != K::Ident) throw std::string("expected an identifier");
      bool ok = false;
      const int value = prop.enumerator().keyToValue(v.Text.c_str(), &ok);
      if (!ok) throw std::string("unknown value \"" + v.Text + "\"");
      return QVariant(value);
    }
    switch (prop.metaType().id()) {
    case QMetaType::Bool:
      if (v.Kind == K::Ident && AnsiSameText(v.Text, "True")) return QVariant(true);
      if (v.Kind == K::Ident && AnsiSameText(v.Text, "False")) return QVariant(false);
      throw std::string("expected True or False");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
      long long n;
      if (v.Kind == K::Integer) {
        n = v.Int;
      } else if (v.Kind == K::Ident) {
        TColor color;
        int cursor;
        // Colour names are tried before cursor names, so a name known as both gives the colour.
        if (IdentToColor(v.Text, color))
          n = color;
        else if (CursorIdentToNumber(v.Text, cursor))
          n = cursor;
        else
          throw std::string("unknown value \"" + v.Text + "\"");
      } else {
        throw std::string("expected a number");
      }
      const int id = prop.metaType().id();
      if (id == QMetaType::Int && (n < INT32_MIN || n > INT32_MAX))
        throw std::string("out of range");
      // UInt accepts -2147483648..4294967295. Negative values wrap: -1 is stored as 4294967295.
      if (id == QMetaType::UInt) {
        if (n < INT32_MIN || n > UINT32_MAX) throw std::string("out of range");
        return QVariant(uint(std::uint32_t(n)));
      }
      if (id == QMetaType::Int) return QVariant(int(n));
      // LongLong and ULongLong are returned as long long without a range check.
      return QVariant(n);
    }
    case QMetaType::Double:
      if (v.Kind == K::Float) return QVariant(v.Float);
      if (v.Kind == K::Integer) return QVariant(double(v.Int));
      throw std::string("expected a number");
    case QMetaType::QString:
      // An identifier is accepted as text too, so Caption = Foo gives "Foo".
      if (v.Kind == K::String || v.Kind == K::Ident) return QVariant(AnsiToQString(v.Text));
      throw std::string("expected a text");
    case QMetaType::QByteArray:
      // The bytes are copied as they stand, with no codepage conversion.
      if (v.Kind == K::String || v.Kind == K::Binary)
        return QVariant(QByteArray(v.Text.data(), qsizetype(v.Text.size())));
      throw std::string("expected a text");
    default:
      throw std::string("unsupported property type ") + prop.typeName();
    }
  }

  // An event property: the subject's signal of that name connected to the
  // owner's method named by the value.
  bool BindEvent(QObject *target, const std::string &name, const TCompValue &v) {
    const QMetaObject *meta = target->metaObject();
    QMetaMethod signal;
    // methodCount includes inherited methods, so signals of base classes are found too. The first
    // one of that name wins.
    for (int i = 0; i < meta->methodCount(); ++i) {
      const QMetaMethod m = meta->method(i);
      if (m.methodType() == QMetaMethod::Signal && m.name() == name.c_str()) {
        signal = m;
        break;
      }
    }
    if (!signal.isValid()) return false;
    if (v.Kind != TCompValue::TKind::Ident) throw std::string("expected a method name");
    if (!owner_) throw std::string("no owner window for the method");
    // Every existing connection from this signal to the owner is dropped first. Binding again
    // therefore replaces, and an empty value or nil leaves the event unbound.
    QObject::disconnect(target, signal, owner_, QMetaMethod());
    if (v.Text.empty() || AnsiSameText(v.Text, "nil")) return true;
    const QMetaObject *ownerMeta = owner_->metaObject();
    // Methods of that name whose arguments do not fit the signal are passed over. The first
    // fitting slot or invokable is connected.
    for (int i = 0; i < ownerMeta->methodCount(); ++i) {
      const QMetaMethod m = ownerMeta->method(i);
      if (m.name() == v.Text.c_str() && m.methodType() != QMetaMethod::Signal &&
          QMetaObject::checkConnectArgs(signal, m)) {
        QObject::connect(target, signal, owner_, m);
        return true;
      }
    }
    throw std::string("the window has no method \"" + v.Text + "\" for this event");
  }

  QObject *owner_;
  std::vector<std::string> *errors_;
};

} // namespace

// number is written only on a match. It is left unchanged when false is returned.
bool CursorIdentToNumber(const std::string &ident, int &number) {
  for (const TCursorName &c : kCursors) {
    if (AnsiSameText(ident, c.Name)) {
      number = c.Number;
      return true;
    }
  }
  return false;
}

void ReadComponentInto(QObject *subject, const TCompObject &object, QObject *eventOwner,
                       std::vector<std::string> *errors) {
  TReader reader(eventOwner, errors);
  reader.ReadProps(subject, object.Props);
  // Loaded runs synchronously after reading, even when some properties failed.
  if (subject->metaObject()->indexOfMethod("Loaded()") >= 0)
    QMetaObject::invokeMethod(subject, "Loaded", Qt::DirectConnection);
}
