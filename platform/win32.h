// The Windows API surface the game is written against.
//
// On Windows this is simply the system headers. Elsewhere it is our own small
// layer: the same names, types, constants (Windows' numeric values) and
// behaviour for everything the game and its framework call, and nothing more.
// Code above platform/ includes only this header for system services.
#pragma once

#ifdef _WIN32

#include <windows.h>
#include <mmsystem.h>

#else  // our own layer

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY
#define WINAPIV

// ---- Basic types ---------------------------------------------------------
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
// Fixed at 32 bits because unsigned long is 64 bits wide on 64-bit Linux, which would change the
// layout of structures such as BITMAPINFOHEADER.
typedef std::uint32_t DWORD;
typedef unsigned int UINT;
typedef std::int32_t LONG;  // 32 bits on every build
typedef short SHORT;
typedef char CHAR;
// These integers are as wide as a pointer, so an address can travel in a WPARAM, an LPARAM or an
// MCI parameter and be cast back whole on a 64-bit build.
typedef std::uintptr_t UINT_PTR;
typedef std::intptr_t LONG_PTR;
typedef std::uintptr_t ULONG_PTR;
typedef std::uintptr_t DWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef WORD ATOM;
typedef DWORD COLORREF;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef DWORD* LPDWORD;
typedef BYTE* LPBYTE;

#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif

// ---- Handles ---------------------------------------------------------------
// Distinct pointer types, so a bitmap cannot be passed where a window is asked.
typedef void* HANDLE;
// Being void*, this takes an HBITMAP or an HBRUSH without a cast, so SelectObject and DeleteObject
// serve both. Going back, as with the object SelectObject returns, needs an explicit cast.
typedef void* HGDIOBJ;
typedef void* HGLOBAL;
// For HWND this makes struct HWND__ and a pointer to it named HWND. Each use needs a new name,
// since the struct is defined on the spot.
#define VANTOREL_DECLARE_HANDLE(name) \
  struct name##__ {                   \
    int unused;                       \
  };                                  \
  typedef struct name##__* name
VANTOREL_DECLARE_HANDLE(HWND);
VANTOREL_DECLARE_HANDLE(HDC);
VANTOREL_DECLARE_HANDLE(HBITMAP);
VANTOREL_DECLARE_HANDLE(HBRUSH);
VANTOREL_DECLARE_HANDLE(HINSTANCE);
VANTOREL_DECLARE_HANDLE(HICON);
VANTOREL_DECLARE_HANDLE(HMENU);
VANTOREL_DECLARE_HANDLE(HRSRC);
#undef VANTOREL_DECLARE_HANDLE
// The same type as HINSTANCE, so the instance WinMain receives can go straight to FindResourceA
// and PlaySoundA.
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;

// All bits set, not null: a failed CreateFileA must be compared with this value, as a test for
// null would take the failure for an open file.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

// ---- Small helpers -----------------------------------------------------------
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
// The result is unsigned, so a signed coordinate packed in an LPARAM must be cast to short: -5 is
// stored as 0xFFFB and reads as 65531 without the cast.
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
// Both halves are cut to 16 bits before they are joined, so a negative low half cannot spill into
// the high one: MAKELONG(-1, 2) is 0x0002FFFF.
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))
// The step through DWORD stops sign extension on a 64-bit build: a high half of 0x8000 gives
// 0x80000000, not 0xFFFFFFFF80000000.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))

// Red sits in the lowest byte, so RGB(1, 2, 3) is 0x00030201. Each part is cut to a byte, so 256
// becomes 0 and is not clamped to 255.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) ((BYTE)(rgb))
// Cutting to 16 bits drops blue before the shift drops red: 0x00030201 becomes 0x0201, then 0x02.
#define GetGValue(rgb) ((BYTE)(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) ((BYTE)((rgb) >> 16))

// The number itself becomes the pointer's value, so the result must not be read as a string.
// IS_INTRESOURCE tells the two apart.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
// A null pointer passes this test too, as number 0, so code that treats null specially must check
// for it first.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)

// ---- Structures ----------------------------------------------------------------
struct RECT {
  LONG left;
  LONG top;
  // By GDI convention right and bottom lie just outside the area, so the width is right - left: 0
  // to 640 covers columns 0 to 639.
  LONG right;
  LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct POINT {
  LONG x;
  LONG y;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASSEXA {
  // Must hold sizeof(WNDCLASSEXA) before registration; Windows refuses the class otherwise.
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};
typedef WNDCLASSEXA WNDCLASSEX;

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

#pragma pack(push, 2)
// Packing to 2 bytes puts bfSize at offset 2 and makes the header 14 bytes, as it lies in a bitmap
// file. Natural alignment would pad it to 16 and shift the fields after bfType.
struct BITMAPFILEHEADER {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
#pragma pack(pop)

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  // A positive height means the rows are stored bottom up, a negative one top down, so code that
  // sizes a buffer needs the absolute value.
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  // Zero stands for the full palette of the bit depth, so an 8-bit image with 0 here has 256
  // colours, not none.
  DWORD biClrUsed;
  DWORD biClrImportant;
};

// Blue comes first here, the reverse of a COLORREF, so a palette entry must be converted field by
// field through RGB and not copied as a DWORD.
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  // Only the first entry has room here. A larger palette needs memory allocated past the
  // structure: 256 colours take 40 + 256 * 4 = 1064 bytes.
  RGBQUAD bmiColors[1];
};

// Declared but not defined in this layer, so callers can pass a pointer, such as null, but cannot
// create one of these objects.
struct SECURITY_ATTRIBUTES;
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;
struct OVERLAPPED;
typedef OVERLAPPED* LPOVERLAPPED;

// ---- Window messages and styles -------------------------------------------------
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
// Windows sends double clicks only to a class registered with CS_DBLCLKS, in place of the second
// WM_LBUTTONDOWN; a handler that counts presses must take both messages.
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206

#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002

#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_VISIBLE 0x10000000L
#define WS_CAPTION 0x00C00000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008

#define CW_USEDEFAULT ((int)0x80000000)

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWDEFAULT 10

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001

// As a class background this is passed as COLOR_WINDOW + 1 cast to HBRUSH, so that colour index 0
// is not mistaken for a null brush.
#define COLOR_WINDOW 5

// The arrow and the application icon share one number; the loading function, LoadCursorA or
// LoadIconA, decides which is meant. Windows' own ones are loaded with a null instance.
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

// ---- Drawing ---------------------------------------------------------------------
#define TRANSPARENT 1
#define OPAQUE 2

#define SRCCOPY ((DWORD)0x00CC0020)

#define BI_RGB 0L
#define BI_BITFIELDS 3L
#define DIB_RGB_COLORS 0

// Top and left are zero, the defaults, so they cannot be tested with a mask; they hold when no
// other alignment bit is set.
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// Vertical centring, like DT_BOTTOM, takes effect only together with DT_SINGLELINE.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_SINGLELINE 0x00000020
#define DT_NOCLIP 0x00000100

// Cannot clash with a colour made by RGB, whose top byte is 0, so GetPixel and SetPixel can return
// it for failure.
#define CLR_INVALID 0xFFFFFFFF

// ---- Keys --------------------------------------------------------------------------
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
// '0'..'9' and 'A'..'Z' are their ASCII codes, as on Windows.
#define VK_F1 0x70

// ---- Resources ---------------------------------------------------------------------
#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)
#define RT_MANIFEST MAKEINTRESOURCEA(24)

#define LANG_ENGLISH 0x09
#define SUBLANG_ENGLISH_US 0x01
// The sublanguage fills the bits from 10 up: US English is (1 << 10) | 9 = 0x0409.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))

// ---- Files ---------------------------------------------------------------------------
#define GENERIC_READ 0x80000000UL
#define GENERIC_WRITE 0x40000000UL

// These are alternatives, not flags to combine. CREATE_NEW fails if the file exists, while
// CREATE_ALWAYS empties it.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_NORMAL 0x00000080

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_WRITE_THROUGH 0x00000008

// What GetLastError reports after a failed file call.
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_WRITE_PROTECT 19L
#define ERROR_WRITE_FAULT 29L
#define ERROR_READ_FAULT 30L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_HANDLE_DISK_FULL 39L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_INVALID_NAME 123L
// On Windows CreateFileA also sets this when it succeeds with CREATE_ALWAYS or OPEN_ALWAYS on an
// existing file, so the handle, not this code, tells success.
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILE_TOO_LARGE 223L

// ---- Multimedia ------------------------------------------------------------------------
typedef UINT MMRESULT;
typedef DWORD MCIERROR;
typedef UINT MCIDEVICEID;

#define SND_SYNC 0x0000
// The call returns while the sound plays, so with SND_MEMORY the buffer must stay alive and
// unchanged until it ends or is stopped.
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_MEMORY 0x0004
// Used with SND_ASYNC; the sound repeats until another PlaySoundA call replaces or stops it.
#define SND_LOOP 0x0008
#define SND_NOSTOP 0x0010
// Contains the SND_MEMORY bit: 0x00040000 | 0x0004. Test for it by comparing all its bits, or a
// plain memory sound matches as well.
#define SND_RESOURCE 0x00040004L

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_NODRIVER 6

#define MCI_OPEN 0x0803
#define MCI_CLOSE 0x0804
#define MCI_PLAY 0x0806
#define MCI_SEEK 0x0807
#define MCI_STOP 0x0808
#define MCI_PAUSE 0x0809

#define MCI_NOTIFY 0x00000001L
#define MCI_WAIT 0x00000002L
#define MCI_FROM 0x00000004L
#define MCI_TO 0x00000008L
#define MCI_OPEN_ELEMENT 0x00000200L
#define MCI_OPEN_ALIAS 0x00000400L
#define MCI_OPEN_TYPE 0x00002000L
#define MCI_SEEK_TO_START 0x00000100L
// The same bit as MCI_OPEN_ELEMENT, so a flag can be read only together with its command.
#define MCI_SEEK_TO_END 0x00000200L

#define MCIERR_BASE 256
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_HARDWARE (MCIERR_BASE + 6)
#define MCIERR_INVALID_DEVICE_NAME (MCIERR_BASE + 7)
#define MCIERR_DEVICE_OPEN (MCIERR_BASE + 9)
#define MCIERR_CANNOT_LOAD_DRIVER (MCIERR_BASE + 10)
#define MCIERR_MISSING_PARAMETER (MCIERR_BASE + 17)
#define MCIERR_FILE_NOT_FOUND (MCIERR_BASE + 19)
#define MCIERR_INVALID_FILE (MCIERR_BASE + 40)

struct MCI_OPEN_PARMSA {
  DWORD_PTR dwCallback;
  // An output: MCI_OPEN fills it in, and later commands pass it as the device to mciSendCommandA.
  MCIDEVICEID wDeviceID;
  LPCSTR lpstrDeviceType;
  LPCSTR lpstrElementName;
  LPCSTR lpstrAlias;
};
typedef MCI_OPEN_PARMSA MCI_OPEN_PARMS;

struct MCI_PLAY_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwFrom;
  DWORD dwTo;
};

struct MCI_SEEK_PARMS {
  DWORD_PTR dwCallback;
  DWORD dwTo;
};

struct MCI_GENERIC_PARMS {
  DWORD_PTR dwCallback;
};

#define JOYSTICKID1 0
#define JOYSTICKID2 1
#define JOYERR_BASE 160
#define JOYERR_NOERROR 0
#define JOYERR_PARMS (JOYERR_BASE + 5)
#define JOYERR_NOCANDO (JOYERR_BASE + 6)
#define JOYERR_UNPLUGGED (JOYERR_BASE + 7)
#define JOY_BUTTON1 0x0001
#define JOY_BUTTON2 0x0002
#define JOY_BUTTON3 0x0004
#define JOY_BUTTON4 0x0008

struct JOYINFO {
  UINT wXpos;
  UINT wYpos;
  UINT wZpos;
  UINT wButtons;
};
typedef JOYINFO* LPJOYINFO;

// ---- USER32 --------------------------------------------------------------------------------
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass);
// The window procedure already runs inside this call, with WM_CREATE, before the caller has the
// returned handle.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL WINAPI DestroyWindow(HWND window);
BOOL WINAPI ShowWindow(HWND window, int showCommand);
BOOL WINAPI UpdateWindow(HWND window);
BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL WINAPI GetClientRect(HWND window, LPRECT rect);
// Does not wait: it returns 0 when the queue is empty. WM_QUIT also gives a nonzero result, so a
// loop must look at the message itself to end.
BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage);
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageA(const MSG* msg);
LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int exitCode);
// Marks the area as painted. A WM_PAINT handler that skips the BeginPaint and EndPaint pair is
// sent the message again and again.
HDC WINAPI BeginPaint(HWND window, LPPAINTSTRUCT paint);
BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);
int WINAPI GetSystemMetrics(int index);
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name);
HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
// The top bit means the key is down now, which makes the SHORT negative. The low bit can be set
// for an earlier press, so test the sign or 0x8000, not for nonzero.
SHORT WINAPI GetAsyncKeyState(int virtualKey);
int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int WINAPI DrawTextA(HDC dc, LPCSTR text, int length, LPRECT rect, UINT format);
int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...);
BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL WINAPI CopyRect(LPRECT destination, const RECT* source);
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);

// ---- GDI32 and MSIMG32 -----------------------------------------------------------------------
HDC WINAPI CreateCompatibleDC(HDC dc);
HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
// The memory returned through bits belongs to the bitmap and goes away with DeleteObject; it must
// not be freed separately.
HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                                DWORD offset);
// Returns the object that was selected before. Put it back before deleting the new one, as an
// object still selected must not be deleted.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
UINT WINAPI GetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colors);
BOOL WINAPI DeleteDC(HDC dc);
BOOL WINAPI DeleteObject(HGDIOBJ object);
BOOL WINAPI BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                   DWORD rop);
BOOL WINAPI TransparentBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
                           int sourceY, int sourceWidth, int sourceHeight, UINT transparentColor);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF WINAPI GetPixel(HDC dc, int x, int y);
int WINAPI SetBkMode(HDC dc, int mode);
COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);

// ---- KERNEL32 ----------------------------------------------------------------------------------
DWORD WINAPI GetTickCount();
DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD error);
int WINAPI lstrlenA(LPCSTR text);
LPSTR WINAPI lstrcpyA(LPSTR destination, LPCSTR source);
HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES security,
                          DWORD creation, DWORD flags, HANDLE templateFile);
// At the end of a file this succeeds with 0 bytes read, so the count must be checked as well as
// the result.
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED overlapped);
BOOL WINAPI FlushFileBuffers(HANDLE file);
BOOL WINAPI CloseHandle(HANDLE object);
BOOL WINAPI MoveFileExA(LPCSTR existing, LPCSTR replacement, DWORD flags);
BOOL WINAPI DeleteFileA(LPCSTR fileName);
HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
LPVOID WINAPI LockResource(HGLOBAL data);
BOOL WINAPI FreeResource(HGLOBAL data);
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);

// ---- WINMM -------------------------------------------------------------------------------------
BOOL WINAPI PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags);
MCIERROR WINAPI mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR parameters);
MMRESULT WINAPI joyGetPos(UINT joystick, LPJOYINFO info);

// The program's entry point, defined by the program; our main() calls it.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

#endif  // _WIN32

// ---- The C runtime's random numbers ----------------------------------------------------------
// The game's random sequence is that of the 32-bit Windows C runtime on every
// build: state = state * 214013 + 2531011, result = (state >> 16) & 0x7FFF.
// They live in their own namespace so they never collide with the host C
// library's rand and srand, which use other sequences.
namespace crt {
void srand(unsigned int seed);
// Each call advances the one shared state, so an extra call shifts all later results. From state 1
// the next state is 214013 + 2531011 = 2745024, and 2745024 >> 16 gives 41.
int rand();
// The largest result, the C runtime's RAND_MAX; that name is a macro of the
// host C library and cannot be declared again here.
constexpr int RandMax = 0x7FFF;
}  // namespace crt
