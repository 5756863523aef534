#pragma once

#include <QDateTime>
#include <QObject>

#include <memory>

// A timer as the core sees it: started with a period, stopped, and reporting through
// Timeout(). Periodic unless made single-shot.
class ITimer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // (Re)starts the timer: the first Timeout() comes `ms` from now.
    virtual void Start(int ms) = 0;
    virtual void Stop() = 0;
    virtual bool IsActive() const = 0;
    virtual int Interval() const = 0;
    virtual void SetSingleShot(bool singleShot) = 0;

Q_SIGNALS:
    void Timeout();
};

// Where the core takes its time from: the date and time for time stamps and clock commands,
// and timers for every period. The program runs on the system clock; tests pass a clock they
// advance by hand, so a 16 s time-out takes no wall time and never flakes under load.
class IClock
{
public:
    virtual ~IClock() = default;

    virtual QDateTime Now() const = 0;
    virtual std::unique_ptr<ITimer> CreateTimer() = 0;
};

// QDateTime::currentDateTime() and QTimer.
class CSystemClock : public IClock
{
public:
    QDateTime Now() const override;
    std::unique_ptr<ITimer> CreateTimer() override;
};
