// Icons and bitmaps: the large-icon size, an icon from the program's own
// resources, its colour and mask bitmaps, and their pixels read back.
#pragma once

#include "win32/types.h"

#define SM_CXICON 11
#define SM_CYICON 12

#define IMAGE_ICON 1u
#define LR_DEFAULTCOLOR 0x00000000u

#define BI_RGB 0u
#define DIB_RGB_COLORS 0u

struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};
using PICONINFO = ICONINFO*;

struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};

struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};

struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
using LPBITMAPINFO = BITMAPINFO*;

extern "C" {
int WINAPI GetSystemMetrics(int index);

// Only IMAGE_ICON from the program's own module, by integer resource number,
// with LR_DEFAULTCOLOR and a positive width and height: the group's best image,
// made exactly that size. The icon is never shared: the caller destroys it.
HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);
// Hands out copies of the icon's bitmaps, which the caller deletes. A
// monochrome icon has no colour bitmap, and a mask twice as tall as the icon.
BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info);
// Only a memory device context compatible with the screen (a null argument).
HDC WINAPI CreateCompatibleDC(HDC dc);
// Only 32-bit BI_RGB rows with DIB_RGB_COLORS, at the bitmap's own width and
// height; a negative height asks for the rows from the top down. Returns the
// count of scan lines copied.
int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info, UINT usage);
BOOL WINAPI DeleteDC(HDC dc);
BOOL WINAPI DeleteObject(HGDIOBJ object);
BOOL WINAPI DestroyIcon(HICON icon);
}
