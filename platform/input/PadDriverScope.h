#pragma once

namespace platform::input {

class PadDriver;

// Routes the pad interface to a driver for as long as the scope lives, then back to whatever was
// installed before it (the headless machine at the bottom). The driver must outlive the scope.
class PadDriverScope {
public:
    explicit PadDriverScope(PadDriver& driver);
    ~PadDriverScope();
    PadDriverScope(const PadDriverScope&) = delete;
    PadDriverScope& operator=(const PadDriverScope&) = delete;

private:
    PadDriver* m_previous;
};

} // namespace platform::input
