#pragma once
// One panel of the main canvas as the screens see it: a name, whether it is active, and where its centre is.
// Navigation moves panels by tweening `pos`; QML only draws them where they are.
#include <QObject>
#include <QPointF>
#include <QString>

namespace orb {

class Panel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(QPointF pos READ pos WRITE setPos NOTIFY posChanged)
    Q_PROPERTY(double x READ x WRITE setX NOTIFY posChanged)
    Q_PROPERTY(double y READ y WRITE setY NOTIFY posChanged)
    Q_PROPERTY(double opacity READ opacity WRITE setOpacity NOTIFY opacityChanged)
public:
    Panel(const QString& name, QObject* parent = nullptr);

    QString name() const { return objectName(); }
    bool active() const { return active_; }
    void setActive(bool a);
    QPointF pos() const { return pos_; }
    void setPos(QPointF p);
    double x() const { return pos_.x(); }
    void setX(double v) { setPos({v, pos_.y()}); }
    double y() const { return pos_.y(); }
    void setY(double v) { setPos({pos_.x(), v}); }
    double opacity() const { return opacity_; }
    void setOpacity(double o);

signals:
    void activeChanged();
    void posChanged();
    void opacityChanged();

private:
    bool active_ = false;
    QPointF pos_;
    double opacity_ = 1.0;
};

} // namespace orb
