// SPDX-License-Identifier: MIT
// An OpenGL library, as SDL loads one on Windows (SDL_OPENGL_LIBRARY), that
// cannot make a context: a graphics driver that sets up pixel formats (the
// system's own) but gives no context, so that the game's start fails at
// SDL_GL_CreateContext and nowhere earlier.
// Without the system's own declarations of these, which would import them.
#define NOGDI
#include <windows.h>

extern "C" {

__declspec(dllexport) PROC WINAPI wglGetProcAddress(LPCSTR) {
    return nullptr;
}

__declspec(dllexport) HGLRC WINAPI wglCreateContext(HDC) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
}

__declspec(dllexport) BOOL WINAPI wglDeleteContext(HGLRC) {
    return FALSE;
}

__declspec(dllexport) BOOL WINAPI wglMakeCurrent(HDC, HGLRC) {
    return FALSE;
}

__declspec(dllexport) BOOL WINAPI wglShareLists(HGLRC, HGLRC) {
    return FALSE;
}
}
