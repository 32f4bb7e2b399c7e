// SPDX-License-Identifier: MIT
// The least an SDL3 page can draw: the game's canvas cleared and one triangle
// drawn every frame, on WebGL with the game's link flags and swap. The
// yardstick of the browser benchmark (scripts/web_benchmark.sh).
#include <GLES2/gl2.h>
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>

// Compiles two small shaders, uploads one triangle to a static buffer, then clears, draws and
// swaps in a loop that has no exit. The OpenGL calls rely on the context made current first, and
// the program, buffer and attribute set up before the loop stay bound, so a frame needs no
// rebinding.
static const char* const kVertexShader =
    "attribute vec2 position;\n"
    "void main() { gl_Position = vec4(position, 0.0, 1.0); }\n";
static const char* const kFragmentShader =
    "precision mediump float;\n"
    "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";

static GLuint shader(GLenum kind, const char* source) {
    const GLuint made = glCreateShader(kind);
    glShaderSource(made, 1, &source, NULL);
    glCompileShader(made);
    return made;
}

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    if (!SDL_Init(SDL_INIT_VIDEO)) {
        SDL_Log("SDL_Init failed: %s", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("Minimal Page", 900, 700, SDL_WINDOW_OPENGL);
    SDL_GLContext context = window != NULL ? SDL_GL_CreateContext(window) : NULL;
    if (context == NULL) {
        SDL_Log("no WebGL: %s", SDL_GetError());
        return 1;
    }
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(1);

    const GLuint program = glCreateProgram();
    glAttachShader(program, shader(GL_VERTEX_SHADER, kVertexShader));
    glAttachShader(program, shader(GL_FRAGMENT_SHADER, kFragmentShader));
    // A binding counts only from the next link, so this comes before glLinkProgram; slot 0 is the
    // one enabled and described below.
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    glUseProgram(program);
    static const float kTriangle[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.0f, 0.5f};
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, sizeof kTriangle, kTriangle, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    // With a buffer bound, the NULL is byte offset 0 in it; stride 0 means tightly packed, so each
    // vertex takes 8 bytes.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, NULL);

    for (;;) {
        SDL_Event event;
        // Events are drained and dropped, so a quit request does not end the loop.
        while (SDL_PollEvent(&event)) {
        }
        SDL_SetWindowTitle(window, "Minimal Page");
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        SDL_GL_SwapWindow(window);
    }
}
