#pragma once
// Records that exercise every member kind the JSON mapper supports.
#include "engine/base/json.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace orbtest {
Q_NAMESPACE

enum class Colour { Red, Green, Blue };
Q_ENUM_NS(Colour)

struct Inner {
    Q_GADGET
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(int weight MEMBER weight)
public:
    QString label;
    int weight = 1;
    bool operator==(const Inner&) const = default;
};
ORB_JSON_RECORD(Inner)

// A record built on another: the base's members come first.
struct Tagged : Inner {
    Q_GADGET
    Q_PROPERTY(QString tag MEMBER tag)
public:
    QString tag;
};

struct Record {
    Q_GADGET
    Q_PROPERTY(bool flag MEMBER flag)
    Q_PROPERTY(int count MEMBER count)
    Q_PROPERTY(uint ucount MEMBER ucount)
    Q_PROPERTY(qint64 big MEMBER big)
    Q_PROPERTY(quint8 small MEMBER small)
    Q_PROPERTY(float ratio MEMBER ratio)
    Q_PROPERTY(double precise MEMBER precise)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QStringList tags MEMBER tags)
    Q_PROPERTY(QList<int> numbers MEMBER numbers)
    Q_PROPERTY(QList<QString> words MEMBER words)
    Q_PROPERTY(Inner inner MEMBER inner)
    Q_PROPERTY(QList<Inner> inners MEMBER inners)
    Q_PROPERTY(QJsonValue extra MEMBER extra)
    Q_PROPERTY(QJsonObject blob MEMBER blob)
    Q_PROPERTY(orbtest::Colour colour MEMBER colour)
    Q_PROPERTY(Mode mode MEMBER mode)
public:
    enum Mode { Quiet = 0, Loud = 5 };
    Q_ENUM(Mode)

    bool flag = false;
    int count = 7;
    uint ucount = 0;
    qint64 big = 0;
    quint8 small = 0;
    float ratio = 0;
    double precise = 0;
    QString name = QStringLiteral("unnamed");
    QStringList tags;
    QList<int> numbers;
    QList<QString> words;
    Inner inner;
    QList<Inner> inners;
    QJsonValue extra;
    QJsonObject blob;
    Colour colour = Colour::Red;
    Mode mode = Quiet;
};

} // namespace orbtest
