// SPDX-License-Identifier: MIT
// Times a program from exec to its first screen drawn, as the X server shows it. Runs the command,
// copies the whole screen every few milliseconds and keeps each frame that differs from the one
// before. After the settle time the last frame is the finished screen; the answer is the first
// frame that matches it, allowing a few pixels for a blinking text cursor; the second answer is
// the frame after which nothing but the cursor changed (later than the first where the screen
// flickers after it was first right).
//
//   first_frame <settle ms> <command> [args...]
//   FIRST_FRAME_SKIP_ROWS=n leaves the top n rows out (a browser's own toolbar is not the page)
//   prints "<ms from exec to drawn> <ms from exec to settled> <frames seen>"
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kPollMicros = 4000, kCursorPixels = 200, kMaxFrames = 400 };

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static size_t skipped;  // leading pixels left out of every comparison

static size_t differing_pixels(const uint32_t* a, const uint32_t* b, size_t count) {
  size_t n = 0;
  for (size_t i = skipped; i < count; ++i) n += (a[i] & 0xffffffu) != (b[i] & 0xffffffu);
  return n;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: first_frame <settle ms> <command> [args...]\n");
    return 2;
  }
  const double settle = atof(argv[1]);
  Display* display = XOpenDisplay(NULL);
  if (display == NULL || !XShmQueryExtension(display)) {
    fprintf(stderr, "first_frame: no X display with MIT-SHM\n");
    return 2;
  }
  const int screen = DefaultScreen(display);
  const Window root = RootWindow(display, screen);
  const unsigned width = (unsigned)DisplayWidth(display, screen);
  const unsigned height = (unsigned)DisplayHeight(display, screen);
  XShmSegmentInfo shm = {0};
  XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), (unsigned)DefaultDepth(display, screen),
                                  ZPixmap, NULL, &shm, width, height);
  if (image == NULL || image->bits_per_pixel != 32) {
    fprintf(stderr, "first_frame: needs a 24-bit screen\n");
    return 2;
  }
  const size_t pixels = (size_t)width * height;
  const char* skip_rows = getenv("FIRST_FRAME_SKIP_ROWS");
  skipped = skip_rows != NULL ? (size_t)atoi(skip_rows) * width : 0;
  if (skipped > pixels) skipped = pixels;
  shm.shmid = shmget(IPC_PRIVATE, pixels * 4, IPC_CREAT | 0600);
  shm.shmaddr = image->data = shmat(shm.shmid, NULL, 0);
  shm.readOnly = False;
  XShmAttach(display, &shm);
  shmctl(shm.shmid, IPC_RMID, NULL);

  static uint32_t* frames[kMaxFrames];
  static double times[kMaxFrames];
  int count = 0;
  XShmGetImage(display, root, image, 0, 0, AllPlanes);
  frames[count] = malloc(pixels * 4);
  memcpy(frames[count], image->data, pixels * 4);
  times[count++] = 0;

  const double start = now_ms();
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  while (now_ms() - start < settle) {
    usleep(kPollMicros);
    XShmGetImage(display, root, image, 0, 0, AllPlanes);
    const double at = now_ms() - start;
    if (memcmp(image->data + skipped * 4, frames[count - 1] + skipped, (pixels - skipped) * 4) == 0) continue;
    if (count == kMaxFrames) break;
    frames[count] = malloc(pixels * 4);
    memcpy(frames[count], image->data, pixels * 4);
    times[count++] = at;
  }
  kill(-child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);

  if (count == 1) {
    fprintf(stderr, "first_frame: the screen never changed\n");
    return 1;
  }
  const uint32_t* last = frames[count - 1];
  int drawn = -1;
  int settled = 1;
  for (int i = 1; i < count; ++i) {
    const int matches = differing_pixels(frames[i], last, pixels) <= kCursorPixels;
    if (matches && drawn < 0) drawn = i;
    if (!matches) settled = i + 1;
  }
  // To see what was drawn when: every kept frame as an image in that folder, and a list.
  const char* dump = getenv("FIRST_FRAME_DUMP");
  if (dump != NULL) {
    for (int i = 1; i < count; ++i) {
      fprintf(stderr, "frame %d at %.1f ms: %zu pixels off the last\n", i, times[i], differing_pixels(frames[i], last, pixels));
      char name[4096];
      snprintf(name, sizeof name, "%s/frame-%d.ppm", dump, i);
      FILE* out = fopen(name, "wb");
      if (out == NULL) continue;
      fprintf(out, "P6 %u %u 255\n", width, height);
      for (size_t p = 0; p < pixels; ++p) {
        const unsigned char rgb[3] = {(unsigned char)(frames[i][p] >> 16), (unsigned char)(frames[i][p] >> 8), (unsigned char)frames[i][p]};
        fwrite(rgb, 1, 3, out);
      }
      fclose(out);
    }
  }
  printf("%.1f %.1f %d\n", times[drawn], times[settled], count - 1);
  return 0;
}
