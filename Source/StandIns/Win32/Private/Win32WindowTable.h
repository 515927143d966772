// The windows of this layer: one table of window records under one lock, shared by the console
// and the dialogs.
#pragma once

#include "Win32Window.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace Win32StandIn {

struct FPostedMessage {
    HWND Window;
    UINT Message;
    WPARAM WParam;
    LPARAM LParam;
};

struct FWindowRecord {
    HWND Handle = nullptr;
    HWND Parent = nullptr;
    // Children in Z-order, the top first (the order they were made in).
    std::vector<HWND> Children;
    RECT Rect = {0, 0, 0, 0};
    std::u16string ClassName;
    std::u16string Text;
    DWORD Style = 0;
    int Id = 0;
    bool bTopMost = false;

    // ---- Dialogs ----
    bool bDialogRunning = false;
    bool bEnded = false;
    INT_PTR Result = 0;
    std::deque<FPostedMessage> Queue;
};

// The table's lock; every function below expects it held.
std::mutex& WindowMutex();
// A new window (a child of Parent when not null) and its handle.
HWND CreateWindowRecord(HWND Parent, const std::u16string& ClassName, const std::u16string& Text, DWORD Style, int Id,
                        const RECT& Rect);
// Removes the window, its children and their hot keys.
void DestroyWindowRecord(HWND Window);
// The record, or null for a handle that is none.
FWindowRecord* FindWindowRecord(HWND Window);
// The dialog a window belongs to (itself for a top-level window).
FWindowRecord* FindTopLevelRecord(HWND Window);

// Called when a window goes, so that its hot keys go with it (Win32Dialogs.cpp).
void ForgetHotKeysOf(HWND Window);

} // namespace Win32StandIn
