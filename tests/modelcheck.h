#pragma once

#include <QAbstractItemModelTester>

#include <memory>

// Holds a model to Qt's model contract for as long as the tester lives: create it
// before the model is filled and keep it through reloads, sorts and filters.
// A breach fails the running test.
inline std::unique_ptr<QAbstractItemModelTester> checkModel(QAbstractItemModel *model)
{
    return std::make_unique<QAbstractItemModelTester>(
        model, QAbstractItemModelTester::FailureReportingMode::QtTest);
}
