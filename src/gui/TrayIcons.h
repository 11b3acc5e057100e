#pragma once

#include <functional>
#include <string>

// The part of the taskbar's tray that applications use: an icon of their
// own, what a click on it does, and taking it away again. The taskbar's tray
// provides it; the toolkit and the applications only see this.
class TrayIcons {
public:
    virtual ~TrayIcons() = default;

    // A new entry showing the icon (an IconStore image index; negative: no
    // picture) with its tooltip; returns the entry's id.
    virtual int addEntry(int icon, const std::string& tooltip) = 0;
    virtual void removeEntry(int id) = 0;
    virtual void setOnClick(int id, std::function<void()> action) = 0;
};
