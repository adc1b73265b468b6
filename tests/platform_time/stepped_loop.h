#pragma once
// Shared by the clock tests: a fresh stepped loop per test and a view-model with animatable properties.
#include "engine/time/gameloop.h"
#include "engine/time/tween.h"

#include <QColor>
#include <QObject>
#include <QPointF>
#include <gtest/gtest.h>

class SteppedLoop : public ::testing::Test {
protected:
  void SetUp() override {
    orb::tweens::killAll();
    loop().step();  // frees what earlier tests left behind
    loop().resetForTest();
  }
  void TearDown() override { orb::tweens::killAll(); }
  static orb::GameLoop& loop() { return orb::GameLoop::instance(); }
  static void step(int frames = 1) { loop().step(frames); }
};

class Target : public QObject {
  Q_OBJECT
  Q_PROPERTY(double x MEMBER x)
  Q_PROPERTY(double y MEMBER y)
  Q_PROPERTY(QPointF pos MEMBER pos)
  Q_PROPERTY(double scale MEMBER scale)
  Q_PROPERTY(double opacity MEMBER opacity)
  Q_PROPERTY(QColor color MEMBER color)
  Q_PROPERTY(double rotation MEMBER rotation)
  Q_PROPERTY(double fillAmount MEMBER fillAmount)
public:
  double x = 0, y = 0, scale = 1, opacity = 1, rotation = 0, fillAmount = 0;
  QPointF pos;
  QColor color = Qt::black;
};
