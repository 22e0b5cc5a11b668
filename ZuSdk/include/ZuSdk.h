/**
 * @file ZuSdk.h
 * The public C interface of the ZuSdk library.
 *
 * ZuSdk is the core library of a software kit for glasses-free (autostereoscopic)
 * 3D displays. This header is valid C89, C99 and C++. Every function uses the
 * platform's C calling convention (cdecl on 32-bit Windows) and an undecorated
 * name.
 *
 * Failures. A function that fails returns 0, false or a null handle and records
 * an error code together with the source module and line number of the failed
 * check in the calling thread's error trace; read it with ZuTraceGet. The trace
 * keeps the first code until a caller resets it; the library never resets it
 * after a success. Functions documented as "records nothing" leave the trace
 * alone.
 *
 * Threads. The library creates no threads; every call runs on the caller's
 * thread. Each thread has its own trace. Global state is guarded by the two
 * locks of ZuLockEnter.
 *
 * Texts. Paths, settings, trace and log texts are 8-bit; dialog and help texts
 * are UTF-16 (ZuWChar); functions ending in A take Latin-1.
 */
#ifndef ZUSDK_H
#define ZUSDK_H

#include <stddef.h>
#include <stdarg.h>

/* ZUSDK_BUILD: compiling the library itself. ZUSDK_STATIC: linking its objects
 * directly (the library's own tests). Hosts define neither. */
/** @def ZUCALL
 *  The calling convention of every function and callback of the interface:
 *  cdecl on Windows, the platform's default elsewhere. */
/** @def ZUAPI
 *  Marks a function or variable that the library exports (imported from the
 *  DLL on Windows). */
/** @def ZU_READONLY
 *  const for hosts: exported variables are written only by the library. */
#if defined(_WIN32)
#  define ZUCALL __cdecl
#  if defined(ZUSDK_BUILD) || defined(ZUSDK_STATIC)
#    define ZUAPI
#  else
#    define ZUAPI __declspec(dllimport)
#  endif
#else
#  define ZUCALL
#  define ZUAPI __attribute__((visibility("default")))
#endif

/* Exported variables are read-only for hosts; only the library writes them. */
#if defined(ZUSDK_BUILD) || defined(ZUSDK_STATIC)
#  define ZU_READONLY
#else
#  define ZU_READONLY const
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** One UTF-16 code unit: wchar_t on Windows, char16_t (C++) or an unsigned
 *  16-bit integer (C) elsewhere. */
#if defined(_WIN32)
typedef wchar_t ZuWChar;
#elif defined(__cplusplus) && __cplusplus >= 201103L
typedef char16_t ZuWChar;
#else
typedef unsigned short ZuWChar;
#endif

/* ------------------------------------------------------------------------ */
/* Error codes                                                              */
/* ------------------------------------------------------------------------ */

/** @defgroup errors Error codes
 *  The codes a failed check records in the calling thread's trace, and the trace flags.
 *  @{ */

/** Invalid argument or handle, an unsupported request, a caller's buffer that
 *  is too small, or stored data of the wrong kind. */
#define ZU_ERR_ARGUMENT     0x40000000u
/** Invalid argument, or a file or registry operation failed. */
#define ZU_ERR_ARG_OR_IO    0x60000000u
/** A file or registry write failed after the arguments were accepted. */
#define ZU_ERR_WRITE        0x20000000u
/** A memory allocation failed. */
#define ZU_ERR_MEMORY       0x10000000u
/** A called operation failed, a fixed capacity is exhausted, a stored value
 *  lies outside the supported range, or a window-system call failed. */
#define ZU_ERR_FAILED       0x02000000u
/** Setting up the OpenGL drawing surface failed. */
#define ZU_ERR_GL_SURFACE   0x1c000000u
/** Setting up the OpenGL font failed. */
#define ZU_ERR_GL_FONT      0x3c000000u
/** A callback supplied by the caller reported failure. */
#define ZU_ERR_CALLBACK     0x3e000000u
/** Returned (never recorded) to a thread that has no trace record. */
#define ZU_ERR_NO_TRACE     0x80000000u

/** Flag for the trace functions: set the thread's code to 0 before recording. */
#define ZU_TRACE_RESET      0x01000000u
/** Flag for the trace functions: empty the trace text before appending. */
#define ZU_TRACE_CLEAR      0x00800000u

/** @} */

/* ------------------------------------------------------------------------ */
/* Library frame: processor and system facts, global locks                  */
/* ------------------------------------------------------------------------ */

/** @defgroup frame Library frame
 *  Processor and system facts found at load, and the two global locks.
 *  @{ */

/** The EDX feature word of CPUID leaf 1, read when the library was loaded; 0
 *  when the processor has no CPUID. Bit 23 (0x800000) is MMX, bit 15 (0x8000)
 *  CMOV; the library refuses to load without both. Read-only. */
extern ZUAPI ZU_READONLY unsigned int zuCpuFeatures;

/** Operating-system class found when the library was loaded: 1 Windows 98 or
 *  ME, 2 Windows 2000 (and every NT version 5 or later whose minor version is
 *  0), 3 Windows XP or higher. 0 until the library is loaded. On POSIX systems
 *  the class is 3. Read-only. */
extern ZUAPI ZU_READONLY int zuOsVersion;

/** LockMask bit naming the log lock. */
#define ZU_LOCK_LOG      1u
/** LockMask bit naming the display catalogue lock. */
#define ZU_LOCK_CATALOG  2u

/** Enters the global recursive locks named by mask (bit 0 the log lock, bit 1
 *  the display catalogue lock; other bits are ignored). With both bits the log
 *  lock is entered first. A thread may enter a lock again; it must leave it as
 *  often as it entered it. Records nothing.
 *  @param mask ZU_LOCK_LOG, ZU_LOCK_CATALOG or both */
ZUAPI void ZUCALL ZuLockEnter(unsigned int mask);

/** Leaves the global locks named by mask, the display catalogue lock first.
 *  Records nothing.
 *  @param mask the locks to leave, as for ZuLockEnter */
ZUAPI void ZUCALL ZuLockLeave(unsigned int mask);

/** @} */

/* ------------------------------------------------------------------------ */
/* Handles                                                                  */
/* ------------------------------------------------------------------------ */

/** @defgroup handles Handles
 *  Reference-counted handles with named extension slots.
 *  @{ */

/** The reference-counted object behind every handle the library hands out.
 *  Opaque to hosts. A handle is valid while its reference count is above 0. */
typedef struct ZuHandle ZuHandle;

/** Clean-up callback of an extension slot; called with the slot's data word
 *  when the handle is destroyed.
 *  @param data the slot's data word */
typedef void (ZUCALL *HandleExtensionDestroy)(size_t data);

/** Adds a reference. Returns the reference count before the increment, or 0
 *  for a null or invalid handle. Thread-safe. Records nothing.
 *  @param handle the handle to keep
 *  @return the reference count before the call; 0 for a null or invalid handle */
ZUAPI int ZUCALL ZuHandleDup(ZuHandle *handle);

/** Drops a reference. Returns the reference count before the decrement, or 0
 *  for a null or invalid handle. When it returns 1 the handle was destroyed:
 *  the destroy callbacks of its claimed extension slots ran in the order in
 *  which the slots were claimed, and the handle must not be used again.
 *  Thread-safe. Records nothing.
 *  @param handle the handle to drop
 *  @return the reference count before the call (1: the handle is gone); 0
 *          for a null or invalid handle */
ZUAPI int ZUCALL ZuHandleDel(ZuHandle *handle);

/** Enters (enter non-zero) or leaves (enter 0) the handle's own recursive
 *  lock, for hosts that share a handle between threads. Returns 1, or 0 after
 *  recording 0x40000000 (ZuHandle line 63) for a null (result 1) or invalid
 *  (result 2) handle.
 *  @param handle the handle whose lock is taken or left
 *  @param enter non-zero to enter, 0 to leave
 *  @return 1, or 0 for a null or invalid handle */
ZUAPI int ZUCALL ZuHandleUse(ZuHandle *handle, int enter);

/** Finds the extension slot called name (compared byte for byte, case-
 *  sensitive) or claims a free one for it. The pointer is stored, not the
 *  characters: name must live as long as the handle. On success stores the
 *  address of the slot's data word in *data and of its destroy callback in
 *  *destroy (each only when non-null) and returns 1. Fails with 0x40000000
 *  (ZuHandle line 103) for a null handle (1), an invalid handle (2) or a null
 *  name (3), and with 0x2000000 (ZuHandle line 121, "failed") when all four
 *  slots belong to other names. Takes no lock: hosts that change one handle's
 *  slots from several threads hold ZuHandleUse around the calls.
 *  @param handle the handle
 *  @param name the slot's name, kept by pointer for the handle's life
 *  @param data receives the address of the slot's data word; may be null
 *  @param destroy receives the address of the slot's destroy callback; may be null
 *  @return 1, or 0 after recording the failure */
ZUAPI int ZUCALL ZuHandleExt(ZuHandle *handle, const char *name, size_t **data,
                             HandleExtensionDestroy **destroy);

/** @} */

/* ------------------------------------------------------------------------ */
/* Latin-1 text utilities (none tests its pointers; none records anything)  */
/* ------------------------------------------------------------------------ */

/** @defgroup latin1 Latin-1 text
 *  Collation and conversion of Latin-1 text; none tests its pointers or records anything.
 *  @{ */

/** Collation key (0 to 0xCA) of a Latin-1 character: letter case ignored,
 *  accented letters directly behind their base letter, punctuation before
 *  digits before letters, control characters and 0x7F to 0xA0 last.
 *  @param character a Latin-1 character
 *  @return its collation key, 0 to 0xCA */
ZUAPI int ZUCALL Lat1LoLexic(unsigned char character);

/** Widens the zero-terminated Latin-1 text source into destination (one code
 *  unit per byte, terminator included). Returns destination.
 *  @param destination room for the text's length plus one units
 *  @param source zero-terminated Latin-1 text
 *  @return destination */
ZUAPI ZuWChar *ZUCALL Lat1IntoUnic(ZuWChar *destination, const char *source);

/** Narrows the zero-terminated UTF-16 text source into destination (the low 8
 *  bits of every unit, terminator included; the copy is always complete).
 *  Returns destination, or null when a unit above 0xFF was met.
 *  @param destination room for the text's length plus one bytes
 *  @param source zero-terminated UTF-16 text
 *  @return destination, or null when a unit above 0xFF was met */
ZUAPI char *ZUCALL Lat1FromUnic(char *destination, const ZuWChar *source);

/** Returns the position in text just behind prefix when text starts with
 *  prefix under the collation, else null. An empty prefix returns text.
 *  @param text zero-terminated Latin-1 text
 *  @param prefix the start looked for
 *  @return the position behind the prefix in text, or null */
ZUAPI const char *ZUCALL Lat1EqStart(const char *text, const char *prefix);

/** Returns null when a and b are equal under the collation, else the position
 *  in a of the first difference.
 *  @param a zero-terminated Latin-1 text
 *  @param b the text compared with
 *  @return null when equal, else the first difference in a */
ZUAPI const char *ZUCALL Lat1UnEqual(const char *a, const char *b);

/** Compares a and b under the collation: the key of a's character minus the
 *  key of b's at the first difference, 0 when equal.
 *  @param a zero-terminated Latin-1 text
 *  @param b the text compared with
 *  @return below 0, 0 or above 0 as a sorts before, with or after b */
ZUAPI int ZUCALL Lat1Compare(const char *a, const char *b);

/** @} */

/* ------------------------------------------------------------------------ */
/* Error trace (each thread its own)                                        */
/* ------------------------------------------------------------------------ */

/** @defgroup trace Error trace
 *  The per-thread record of failures: codes, modules, lines and messages.
 *  @{ */

/** Records an entry in the calling thread's trace.
 *  code: an error code, optionally with ZU_TRACE_RESET and ZU_TRACE_CLEAR.
 *  If the thread's code is 0 it becomes code without the two flags.
 *  module: a loaded module's file name, shown with its file version (may be
 *  null or empty); source: a source file path, shown behind its last
 *  backslash (may be null or empty); line: shown as "AT %04d: " unless 0;
 *  format: printf format of the message (may be null or empty).
 *  A location equal to the previous entry's adds no new "IN" header. The text
 *  holds at most 1999 characters; once full it ends with an apostrophe.
 *  While recording is suspended (ZuTraceEnable) nothing changes.
 *  Returns the thread's code after the call, or 0x80000000 for a thread
 *  without a trace record.
 *  @param code the error code, with ZU_TRACE_RESET and ZU_TRACE_CLEAR as wanted
 *  @param module a loaded module's file name, or null
 *  @param source a source file path, or null
 *  @param line the line shown, or 0
 *  @param format printf format of the message, or null
 *  @return the thread's code after the call, or 0x80000000 without a trace record */
ZUAPI unsigned int ZUCALL ZuTraceMFL(unsigned int code, const char *module,
                                     const char *source, unsigned int line,
                                     const char *format, ...);

/** ZuTraceMFL with an argument list.
 *  @param code as for ZuTraceMFL
 *  @param module as for ZuTraceMFL
 *  @param source as for ZuTraceMFL
 *  @param line as for ZuTraceMFL
 *  @param format as for ZuTraceMFL
 *  @param args the format's arguments
 *  @return as ZuTraceMFL */
ZUAPI unsigned int ZUCALL ZuTraceMFLv(unsigned int code, const char *module,
                                      const char *source, unsigned int line,
                                      const char *format, va_list args);

/** As ZuTraceMFL, but the location is the source file (behind its last
 *  backslash) and a free text instead of a module and a source file; no
 *  version is looked up.
 *  @param code as for ZuTraceMFL
 *  @param source a source file path, shown behind its last backslash, or null
 *  @param text a free text shown with the location, or null
 *  @param line the line shown, or 0
 *  @param format printf format of the message, or null
 *  @return as ZuTraceMFL */
ZUAPI unsigned int ZUCALL ZuTraceFTL(unsigned int code, const char *source,
                                     const char *text, unsigned int line,
                                     const char *format, ...);

/** ZuTraceFTL with an argument list.
 *  @param code as for ZuTraceFTL
 *  @param source as for ZuTraceFTL
 *  @param text as for ZuTraceFTL
 *  @param line as for ZuTraceFTL
 *  @param format as for ZuTraceFTL
 *  @param args the format's arguments
 *  @return as ZuTraceMFL */
ZUAPI unsigned int ZUCALL ZuTraceFTLv(unsigned int code, const char *source,
                                      const char *text, unsigned int line,
                                      const char *format, va_list args);

/** Returns the calling thread's first recorded code (0 when none, 0x80000000
 *  without a trace record). When buffer is non-null and size non-zero, copies
 *  the trace text (or "thread without TLS") into it, fills the rest with zero
 *  bytes and sets its last byte to 0.
 *  @param buffer receives the trace text; may be null
 *  @param size the buffer's size in bytes
 *  @return the first recorded code, 0 when none, 0x80000000 without a trace record */
ZUAPI unsigned int ZUCALL ZuTraceGet(char *buffer, unsigned int size);

/** Suspends (enable 0) or resumes (enable non-zero) recording in the calling
 *  thread's trace. Suspensions nest: recording happens only while the count of
 *  suspensions minus resumptions is 0.
 *  @param enable 0 to suspend recording, non-zero to resume it */
ZUAPI void ZUCALL ZuTraceEnable(int enable);

/** @} */

/* ------------------------------------------------------------------------ */
/* Error dialog                                                             */
/* ------------------------------------------------------------------------ */

/** @defgroup errdlg Error dialog
 *  Showing the calling thread's failure to the user.
 *  @{ */

/** Shows the calling thread's failure to the user in a modal dialog and
 *  returns when the user has closed it (Escape or the close box).
 *  parent: the owner window, or null. message: zero-terminated UTF-16 text
 *  of at most 1999 units, shown beside a warning picture.
 *  The dialog shows the thread's trace (ZuTraceGet) as the error details.
 *  Its button copies a report to the clipboard: a header line with the
 *  local date and time and the host executable's name and file version, a
 *  line of hyphens, the message and, when the trace is not empty, another
 *  line of hyphens and the trace; lines end in CR-LF, and a report longer
 *  than 5999 units is cut and ends with an apostrophe. Windows 2000 and
 *  later receive Unicode text, Windows 98 and ME 8-bit text holding the low
 *  byte of every unit.
 *  Runs on the calling thread; the trace is read once, when the dialog
 *  opens, and left as it was.
 *  Returns 1 after the dialog was shown and closed, 0 when message is null,
 *  empty or 2000 units long or longer (nothing is shown or recorded) or when
 *  the dialog cannot be created. Where the system has no dialogs (the POSIX
 *  build) the same report is written to standard error in UTF-8 with
 *  line-feed line ends, and the result is 1 for a message that would be
 *  shown.
 *  @param parent the owner window (a HWND), or null
 *  @param message zero-terminated UTF-16 text of at most 1999 units
 *  @return 1 after the dialog was shown and closed, else 0 */
ZUAPI int ZUCALL ZuErrDlgW(void *parent, const ZuWChar *message);

/** @} */

/* ------------------------------------------------------------------------ */
/* Display type files                                                       */
/* ------------------------------------------------------------------------ */

/** @defgroup files Display type files
 *  The 244-byte display type record and its .zudis file.
 *  @{ */

/** The text a valid DisplayType starts with (NUL-terminated in magic). */
#define ZU_DISPLAY_MAGIC "ZuDis_v2.101"

/** One model of autostereoscopic display: 244 bytes, every number
 *  little-endian, floats IEEE 754 single precision, lengths in millimetres.
 *  The same layout is the in-memory record and the (unscrambled) content of a
 *  .zudis file. Offsets are given in the comments and fixed for good. */
typedef struct DisplayType {
    char magic[16];              /**<   0: "ZuDis_v2.101", NUL-terminated       */
    char name[61];               /**<  16: type name, at most 60 characters     */
    char shortText[23];          /**<  77: second text, at most 22 characters   */
    unsigned int reserved[15];   /**< 100: kept unchanged, never interpreted    */
    unsigned int resolutionX;    /**< 160: horizontal resolution (pixels)       */
    unsigned int resolutionY;    /**< 164: vertical resolution (pixels)         */
    unsigned int refreshRate;    /**< 168: refresh rate (Hz)                    */
    float activeWidth;           /**< 172: width of the picture area (mm)       */
    float activeHeight;          /**< 176: height of the picture area (mm)      */
    float redOffsetX;            /**< 180: red sub-pixel relative to green (px),
                                         positive to the right              */
    float redOffsetY;            /**< 184: likewise, vertically, positive
                                         upward (against the row order)     */
    float blueOffsetX;           /**< 188: blue sub-pixel relative to green (px)*/
    float blueOffsetY;           /**< 192: likewise, vertically, positive upward*/
    float elementGap;            /**< 196: optical gap (mm) between the optical
                                         layer and the pixels: the
                                         air-equivalent distance, glass
                                         thickness divided by its refractive
                                         index; negative for a layer behind
                                         the pixels, which mirrors the
                                         lateral phase                      */
    float elementPitch;          /**< 200: optical layer period (mm)            */
    float slant;                 /**< 204: stripe angle (radians), |slant| < 1.5 */
    unsigned int defaultCentering; /**< 208: lateral phase, units of 2^-32      */
    unsigned int defaultDistance;  /**< 212: viewing distance (mm)              */
    float hintScaleA;            /**< 216: factor of the first view hint        */
    float hintScaleB;            /**< 220: factor of the second view hint       */
    unsigned int maskCodes[4];   /**< 224: mask layout code per variant 0 to 3  */
    float hintLength;            /**< 240: length (mm) of the fourth view hint  */
} DisplayType;

/** Writes *type to the file path (created or truncated) as one scrambled
 *  244-byte record; the caller's record is not changed. Returns 1 when the
 *  whole record was written, else 0 after recording in the trace (module
 *  ZuDis):
 *  - 0x60000000 line 769 result 1: type is null or its magic is not
 *    ZU_DISPLAY_MAGIC (no file is created);
 *  - 0x60000000 line 769 result 2: path is null or empty, or the file cannot
 *    be created;
 *  - 0x20000000 line 774 result 1: fewer than 244 bytes were written (the
 *    file is left with whatever was written).
 *  Takes no lock and touches no library state; safe from any thread.
 *  @param type the record to write
 *  @param path the file to create or truncate
 *  @return 1 when the whole record was written, else 0 */
ZUAPI int ZUCALL ZuDis2Save(const DisplayType *type, const char *path);

/** Reads the display type file path into the caller-owned *type. Bytes after
 *  the first 244 are ignored. Returns 1 when a valid record was read, else 0
 *  after recording in the trace (module ZuDis):
 *  - 0x60000000 line 793 result 1: type is null;
 *  - 0x60000000 line 793 result 2: path is null or empty, or the file cannot
 *    be opened;
 *  - 0x60000000 line 793 result 3: the file holds fewer than 244 bytes;
 *    in these three cases *type is untouched;
 *  - 0x40000000 line 798 result 1: the unscrambled magic is wrong; *type then
 *    holds the unscrambled bytes of the file.
 *  Takes no lock and touches no library state; safe from any thread.
 *  @param type receives the record
 *  @param path the display type file
 *  @return 1 when a valid record was read, else 0 */
ZUAPI int ZUCALL ZuDis2Load(DisplayType *type, const char *path);

/** @} */

/* ------------------------------------------------------------------------ */
/* Pixel formats and per-pixel converters (none records anything)           */
/* ------------------------------------------------------------------------ */

/** @defgroup pixels Pixel formats
 *  Pixel layout codes and their per-pixel load and store routines.
 *  @{ */

/** A pixel layout code. Bits 24-31 give the bits per colour channel (5, 8 or
 *  16), bits 20-23 the layout variant within that depth; bits 18 and 19 are
 *  the flags below; bits 0-17 are zero in every code the library makes. The
 *  routine lookups look only at bits 20-31. */
typedef unsigned int PixelFormat;

/** One 16-bit word per pixel: blue bits 0-4, green 5-9, red 10-14, alpha 15. */
#define Pxf555      0x05000000u
/** One 16-bit word per pixel: blue bits 0-4, green 5-10, red 11-15; no alpha. */
#define Pxf565      0x05100000u
/** Three bytes per pixel: blue, green, red; no alpha. */
#define PxfBgr24    0x08000000u
/** Four bytes per pixel: blue, green, red, alpha. */
#define PxfBgra32   0x08100000u
/** Four bytes per pixel: red, green, blue, alpha. */
#define PxfRgba32   0x08200000u
/** Four bytes per pixel: alpha, red, green, blue. */
#define PxfArgb32   0x08300000u
/** Four little-endian 16-bit words per pixel: blue, green, red, alpha. */
#define PxfBgra64   0x10000000u
/** Four little-endian 16-bit words per pixel: red, green, blue, alpha. */
#define PxfRgba64   0x10100000u
/** Four little-endian 16-bit words per pixel: alpha, red, green, blue. */
#define PxfArgb64   0x10200000u

/** Flag: the view mask writer sets alpha to 0xFFFF in every mask pixel whose
 *  blue, green or red lane is non-zero, and to 0 elsewhere (without the flag
 *  alpha is 0). Never changes how a pixel is read or written. */
#define PxfCoverageAlpha 0x00080000u
/** Flag: the image is stored bottom-up. Set by ZuPxfFrom for information;
 *  the library itself takes the row order from the sign of a row stride. */
#define PxfBottomUp      0x00040000u

/** The internal pixel: four unsigned 16-bit lanes, lane 0 blue, 1 green,
 *  2 red, 3 alpha; 0 is none and 0xFFFF is full. 8 bytes, laid out in memory
 *  exactly as a PxfBgra64 pixel.
 *  Loading expands a channel value v: 8 bits as v * 0x0101; 5 bits as
 *  (v << 11) | (v << 6) | (v << 1) | (v >> 4); 6 bits as
 *  (v << 10) | (v << 4) | (v >> 2). Storing reduces a lane value w, the
 *  addition saturating at 0xFFFF: 8 bits (w + 0x80) >> 8; 5 bits
 *  (w + 0x400) >> 11; 6 bits (w + 0x200) >> 10; the Pxf555 alpha bit is
 *  set for w >= 0x8000; 16-bit words are taken and written as they are. A
 *  load followed by a store therefore returns 8-bit values 128 to 254, 5-bit
 *  values 16 to 30 and 6-bit values 32 to 62 one higher. */
typedef struct WidePixel {
    unsigned short lane[4];    /**< blue, green, red, alpha */
} WidePixel;

/** Stores pixel at destination in the routine's layout and returns
 *  destination advanced by the layout's byte count. Writes exactly that many
 *  bytes; needs no alignment. Stateless.
 *  @param destination where the pixel is written
 *  @param pixel the pixel
 *  @return destination advanced by the layout's byte count */
typedef unsigned char *(ZUCALL *PixelStoreRoutine)(unsigned char *destination,
                                                   WidePixel pixel);

/** Loads the pixel at source, in the routine's layout, into *pixel and
 *  returns source advanced by the layout's byte count. Layouts without alpha
 *  load alpha 0xFFFF. Needs no alignment. Stateless.
 *  @param source where the pixel is read
 *  @param pixel receives the pixel
 *  @return source advanced by the layout's byte count */
typedef const unsigned char *(ZUCALL *PixelLoadRoutine)(const unsigned char *source,
                                                        WidePixel *pixel);

/** Derives the PixelFormat of a Windows device-independent bitmap.
 *  kind 1: description points at a DIBSECTION (its dsBmih header and its
 *  three dsBitfields masks, red first, are read); kind 2: it points at a
 *  BITMAPINFOHEADER alone. biPlanes must be 1. Recognised:
 *   16 bits, BI_RGB: Pxf555; 16 bits, BI_BITFIELDS: Pxf555 for the masks
 *   0x7C00, 0x03E0, 0x001F and Pxf565 for 0xF800, 0x07E0, 0x001F (kind 2:
 *   Pxf565 without looking at masks); 24 bits, BI_RGB: PxfBgr24; 32 bits,
 *   BI_RGB, or BI_BITFIELDS with masks 0xFF0000, 0xFF00, 0xFF: PxfBgra32
 *   (kind 2: 24 and 32 bits whatever biCompression says).
 *  A recognised result has PxfBottomUp added when biHeight is above 0.
 *  Returns 0 for a null description, another kind, or anything not listed.
 *  On systems without the Windows headers pass records laid out as those.
 *  Records nothing; any thread.
 *  @param kind 1: a DIBSECTION, 2: a BITMAPINFOHEADER
 *  @param description the record of that kind
 *  @return the PixelFormat, or 0 when it is not one listed */
ZUAPI PixelFormat ZUCALL ZuPxfFrom(int kind, const void *description);

/** Looks up the store routine of format (bits 20-31 only). Returns the bytes
 *  per pixel (2, 3, 4 or 8), or 0 for an unsupported format. When slot is
 *  non-null it receives the routine, or null for an unsupported format.
 *  Records nothing; any thread; the routines live as long as the library.
 *  @param format the pixel layout
 *  @param slot receives the store routine, or null for an unsupported format; may be null
 *  @return the bytes per pixel, or 0 for an unsupported format */
ZUAPI int ZUCALL ZuPxfEmMM1(PixelFormat format, PixelStoreRoutine *slot);

/** Looks up the load routine of format, as ZuPxfEmMM1 does for the store
 *  routine; both give the same byte count for every format.
 *  @param format the pixel layout
 *  @param slot receives the load routine, or null for an unsupported format; may be null
 *  @return the bytes per pixel, or 0 for an unsupported format */
ZUAPI int ZUCALL ZuPxfImMM1(PixelFormat format, PixelLoadRoutine *slot);

/** @} */

/* ------------------------------------------------------------------------ */
/* Display catalogue: installed display types and configured displays       */
/* ------------------------------------------------------------------------ */

/** @defgroup catalogue Display catalogue
 *  Installed display types and configured displays.
 *  @{ */

/** How one display is used: where its monitor sits on the desktop, the
 *  viewer's distance and the lateral centering of the views. 16 bytes. */
typedef struct DisplayUsage {
    int desktopX;               /**< 0: monitor position (pixels), -1 not set  */
    int desktopY;               /**< 4: likewise                               */
    unsigned int viewDistance;  /**< 8: viewer's distance (mm)                 */
    unsigned int centering;     /**< 12: lateral mask phase, units of 2^-32    */
} DisplayUsage;

/** Returns the number of installed display types (type numbers run from 1 to
 *  it) and, when entryCount is non-null, stores the number of configured
 *  displays (0 to 16) there.
 *  The catalogue is loaded on the first call (and rescanned on every call
 *  while no type is installed): a file "default.zudis" beside the host's
 *  executable replaces it by that one type and one configured display;
 *  otherwise every file matching the pattern in the setting
 *  "ZuSdk\DisplayDes" (a directory and a wildcard file name) is loaded, the
 *  types are sorted by name with Lat1Compare, and the configured displays are
 *  read from the setting "ZuSdk\DisplayDev". Files that fail to load are
 *  skipped and leave no trace entries.
 *  Failure: returns 0 and leaves *entryCount untouched after recording
 *  0x2000000 (ZuDis line 146) when a file matches while 31 types are loaded
 *  already, and 0x2000000 (ZuDis line 226).
 *  Takes the display catalogue lock (ZU_LOCK_CATALOG); any thread.
 *  @param entryCount receives the number of configured displays; may be null
 *  @return the number of installed display types (type numbers 1 to it) */
ZUAPI unsigned int ZUCALL ZuDisInstalled(unsigned int *entryCount);

/** Replaces the configured displays by count entries: display i has the type
 *  number types[i] (1 to the number of installed types) and the usage
 *  usages[i]. Writes them to the setting "ZuSdk\DisplayDev" as
 *  "\"name\" viewDistance centering desktopX desktopY" entries separated by
 *  single spaces (a single space for count 0), then reloads the catalogue:
 *  the stored type names decide the type of each entry, a viewDistance or
 *  centering of 0 is replaced by the type's default, and bit 0 of centering
 *  is cleared. Returns 1, or 0 after recording (module ZuDis):
 *  - 0x40000000 line 901 result 1: count is not 0 and types or usages is
 *    null, or the catalogue cannot be loaded;
 *  - 0x40000000 line 913 result 1: a type number is 0 or above the number of
 *    installed types; result 2: the entries exceed 2047 characters
 *    (nothing is written in these cases);
 *  - 0x20000000 line 924 result 1: the setting cannot be written;
 *  - 0x2000000 line 925 result 1: the reload failed (the setting is written).
 *  Takes the display catalogue lock; any thread. Handles keep their type
 *  number, which after a reload may name another type when type files were
 *  added or removed; a handle's reader never sees a half-replaced record.
 *  @param count the number of configured displays to store, 0 to 16
 *  @param types count installed type numbers
 *  @param usages count usages, one per display
 *  @return 1, or 0 after recording the failure */
ZUAPI int ZUCALL ZuDis2Conf(unsigned int count, const unsigned int *types,
                            const DisplayUsage *usages);

/** @} */

/* ------------------------------------------------------------------------ */
/* Display handles and viewing geometry                                     */
/* ------------------------------------------------------------------------ */

/** @defgroup display Display handles and viewing geometry
 *  Handles of one display type in use, their usage and viewing geometry.
 *  @{ */

/** What ZuDisInfo reports about a display handle. */
typedef struct DisplayInfo {
    char name[61];                 /**< the type's name                          */
    char shortText[23];            /**< the type's second text                   */
    int desktopX;                  /**< the handle's usage                       */
    int desktopY;                  /**< the handle's usage                       */
    unsigned int resolutionX;      /**< the type's video mode                    */
    unsigned int resolutionY;      /**< the type's video mode                 */
    unsigned int refreshRate;      /**< the type's video mode                 */
    unsigned int viewDistance;     /**< the handle's usage                     */
    unsigned int defaultDistance;  /**< the type's default viewing distance      */
} DisplayInfo;

/** Distance word bits 0-28: 0 the handle's viewDistance, 1 the type's
 *  defaultDistance, any other value millimetres. Bits 29-31 are view-mask
 *  flags, ignored by ZuDisViewHint. */
#define ZU_DISTANCE_MASK 0x1FFFFFFFu

/** Creates a display handle (reference count 1; drop it with ZuHandleDel).
 *  selector > 0: installed type number selector, with desktopX and desktopY
 *  -1 and the type's default distance and centering. selector 0 or -1:
 *  configured display 0; selector -2 display 1, and so on (display
 *  -1 - selector) with that entry's type and usage. Loads the catalogue on
 *  first use (see ZuDisInstalled). Returns null after recording (ZuDis):
 *  0x10000000 line 249 (no memory), 0x2000000 line 252 (the catalogue cannot
 *  be loaded), 0x40000000 line 256 (selector above the number of types),
 *  0x40000000 line 268 (no such configured display).
 *  Takes the display catalogue lock; any thread.
 *  @param selector above 0: the installed type of that number; 0 or -1:
 *         configured display 0; below: configured display -1 - selector
 *  @return a new display handle, or null after recording the failure */
ZUAPI ZuHandle *ZUCALL ZuDisNew(int selector);

/** Creates a display handle (reference count 1) for the caller's record
 *  *type used as *usage; a viewDistance or centering of 0 becomes the record's
 *  default. The record is copied into the one shared slot 0 of the type
 *  table: every handle made by this function reads the newest record, and
 *  reports type number 0. Returns null after recording (ZuDis): 0x40000000
 *  line 821 (type or usage null, or the magic is not ZU_DISPLAY_MAGIC),
 *  0x10000000 line 822 (no memory).
 *  Takes no lock and never loads the catalogue; may be called from several
 *  threads at once: readers of type-0 handles see one whole record.
 *  @param type the caller's display type record
 *  @param usage how the display is used
 *  @return a new display handle, or null after recording the failure */
ZUAPI ZuHandle *ZUCALL ZuDis2NewT(const DisplayType *type, const DisplayUsage *usage);

/** Returns the handle's type number and, when info is non-null, fills it: the
 *  texts are copied with their terminators (bytes behind them are left as
 *  they were), then the seven numbers. Returns 0 after recording 0x40000000
 *  (ZuDis line 294) when handle is not a display handle; a handle made by
 *  ZuDis2NewT returns 0 on success too, so only the trace tells them apart.
 *  Takes no lock; callers serialise calls on one handle.
 *  @param handle a display handle
 *  @param info receives what the handle reports
 *  @return 1, or 0 after recording the failure */
ZUAPI int ZUCALL ZuDisInfo(ZuHandle *handle, DisplayInfo *info);

/** Returns the handle's type number and copies its usage to *usage when
 *  usage is non-null. Returns 0 after recording 0x40000000 (ZuDis line 846)
 *  when handle is not a display handle. Takes no lock.
 *  @param handle a display handle
 *  @param usage receives the handle's usage
 *  @return 1, or 0 after recording the failure */
ZUAPI int ZUCALL ZuDis2Used(ZuHandle *handle, DisplayUsage *usage);

/** Copies the display type record the handle reads (its catalogue type, or
 *  the newest record given to ZuDis2NewT for type-0 handles) to *type, as one
 *  whole snapshot. A host that needs a variation of the type (another mask
 *  layout, say) changes the copy and makes a handle for it with ZuDis2NewT.
 *  Returns 1, or 0 after recording 0x40000000 (ZuDis line 870) with result 1
 *  (not a display handle) or 2 (type is null). Takes no lock.
 *  @param handle a display handle
 *  @param type receives the record
 *  @return 1, or 0 after recording the failure */
ZUAPI int ZUCALL ZuDis2Type(ZuHandle *handle, DisplayType *type);

/** Sets the handle's usage: desktopX, desktopY and centering as given;
 *  viewDistance 0 keeps the current distance, 1 sets the type's default, any
 *  other value is stored. Changes only the handle (ZuDis2Conf stores
 *  displays). Returns 1, or 0 after recording 0x40000000 (ZuDis line 860)
 *  with result 1 (not a display handle) or 2 (usage is null). Takes no lock.
 *  @param handle a display handle
 *  @param usage the new usage
 *  @return 1, or 0 after recording the failure */
ZUAPI int ZUCALL ZuDis2Uset(ZuHandle *handle, const DisplayUsage *usage);

/** Viewing geometry at the distance D given by distance (ZU_DISTANCE_MASK).
 *  With m = (D + elementGap) / D, s = resolutionX / activeWidth and the
 *  projected period P = m * elementPitch / cos(slant) (mm along a row):
 *  *zonePeriod = D * P / |elementGap| (mm, where the views repeat),
 *  *hintA = P * s * hintScaleA, *hintB = P * s * hintScaleB (pixels),
 *  *hintC = s * hintLength * m (pixels). Each output is written only when
 *  its pointer is non-null. Returns 1, or 0 after recording (ZuDis):
 *  0x40000000 line 332 (not a display handle), 0x2000000 line 353 (|slant|
 *  is 1.5 or more, checked even when every output is null).
 *  Takes no lock.
 *  @param handle a display handle
 *  @param hintA receives the first view hint (pixels); may be null
 *  @param hintB receives the second view hint (pixels); may be null
 *  @param zonePeriod receives the zone period (mm); may be null
 *  @param hintC receives the fourth view hint (pixels); may be null
 *  @param distance the distance word (ZU_DISTANCE_MASK)
 *  @return 1, or 0 after recording the failure */
ZUAPI int ZUCALL ZuDisViewHint(ZuHandle *handle, float *hintA, float *hintB,
                               float *zonePeriod, float *hintC, unsigned int distance);

/** @} */

/* ------------------------------------------------------------------------ */
/* Settings: machine-wide string values below the maker key                 */
/* ------------------------------------------------------------------------ */

/** @defgroup settings Settings
 *  Machine-wide string settings.
 *  @{ */

/* A setting is addressed by one name: its last backslash-separated component
 * is the value name, the components before it are sub-keys below the maker
 * key SOFTWARE\Tervana. "ZuSdk\DisplayDev" is the value "DisplayDev" of key
 * SOFTWARE\Tervana\ZuSdk; a name without a backslash is a value directly
 * below the maker key; a name ending in a backslash is its key's default
 * value.
 *
 * Where the values live. On Windows: the registry, below HKEY_LOCAL_MACHINE
 * (writing needs machine-wide write rights). Elsewhere: a folder tree that
 * mirrors the registry, rooted at /var/lib/zusdk/settings, or at the folder
 * named by the environment variable ZUSDK_SETTINGS when it is set and not
 * empty. Every key is a folder, every value a file "<name>.v" whose first
 * line is its type ("REG_SZ" for a string) followed by the value's bytes;
 * names are case-insensitive and encoded (letters in lower case, digits, "_"
 * and "-" as they are, every other byte as "%XX"), so no name reaches outside
 * the store. Writes replace a value as a whole.
 *
 * Neither function takes a lock or keeps state between calls. */

/** Reads the string setting name into buffer (size bytes).
 *  Returns 1 when the value exists and is a string; the buffer then holds its
 *  bytes and its terminator. Returns 0 otherwise, the buffer's content being
 *  unspecified, after recording:
 *  - 0x40000000 at ZuCfg line 13: buffer null or size 0 (result 1); name null
 *    or empty (2); "SOFTWARE\Tervana\<name>" does not fit 1024 bytes (3);
 *  - 0x60000000 at ZuCfg line 18: the key is missing or cannot be opened;
 *  - 0x60000000 at ZuCfg line 24: no such value, a value that is not a
 *    string (a number, an expandable string, binary data), or one larger than
 *    the buffer.
 *  Never creates a key.
 *  @param name the setting, for example "ZuSdk\\DisplayDev"
 *  @param buffer receives the value and its terminator
 *  @param size the buffer's size in bytes
 *  @return 1 when the value exists and is a string, else 0 */
ZUAPI int ZUCALL ZuCfgGet(const char *name, char *buffer, unsigned int size);

/** Stores text as the string setting name (its length plus one bytes, the
 *  terminator included), creating missing keys. Returns 1 when written, or 0
 *  after recording:
 *  - 0x40000000 at ZuCfg line 38: text null (result 1); name null or empty
 *    (2); "SOFTWARE\Tervana\<name>" does not fit 1024 bytes (3);
 *  - 0x60000000 at ZuCfg line 43: the key cannot be created or opened;
 *  - 0x60000000 at ZuCfg line 49: the value cannot be written.
 *  A failed write leaves the stored value as it was.
 *  @param name the setting
 *  @param text the zero-terminated value
 *  @return 1 when written, else 0 */
ZUAPI int ZUCALL ZuCfgSet(const char *name, const char *text);

/** @} */

/* ------------------------------------------------------------------------ */
/* Help viewer                                                              */
/* ------------------------------------------------------------------------ */

/** @defgroup help Help viewer
 *  Pages of the compiled help file.
 *  @{ */

/** Shows a page of a compiled help file in the system's HTML Help viewer.
 *  owner is the window that owns the viewer (a HWND; null means the desktop).
 *  file is the help file's path, optionally followed by "::/" and a page
 *  (null counts as empty); a file that starts with `.\` or `..\` is taken
 *  relative to the directory of the application's executable, each leading
 *  `..\` one level up. topic (may be null or empty) is appended as it is,
 *  for example `#SelectType`. The library's own pages are
 *  `<library directory>\ZuSdk.chm::/ZuDisDlg.html` with the anchors
 *  `#SelectType`, `#SelectLocation`, `#Calibrate`, `#Cal_PixelAccuracy`,
 *  `#Cal_ViewerDistance` and `#Cal_ViewerCentering`.
 *  Nothing is shown when the whole path would have 2048 units or more, when
 *  it is empty, when a relative file climbs above the executable's drive, or
 *  when the viewer is not installed (then never in the process's life).
 *  Returns nothing and records nothing; whether a page could be shown is not
 *  reported. Where the system has no HTML Help (the POSIX build) it does
 *  nothing.
 *  @param owner the window owning the viewer (a HWND), or null
 *  @param file the help file, optionally with "::/" and a page
 *  @param topic appended to the path, for example "#SelectType"; may be null */
ZUAPI void ZUCALL ShowHelpW(void *owner, const ZuWChar *file, const ZuWChar *topic);

/** @} */

/* ------------------------------------------------------------------------ */
/* View mask                                                                */
/* ------------------------------------------------------------------------ */

/** @defgroup mask View mask
 *  The texture through which each view is drawn, and the coordinates of a view's window in it.
 *  @{ */

/* A phase is a fraction of one period of the display's optical layer. A view
 * is a window of phases; the view mask is a texture whose row r holds the
 * coverage profile of one window width (blue, green and red channels for the
 * three sub-pixels) over one period of phase (columns). */

/** Distance word flag: the mask gets a power-of-two number of rows. */
#define ZU_MASK_ROWS_POW2   0x20000000u
/** Distance word bits 30-31: the mask variant 0 to 3 (the display type's
 *  maskCodes entry that lays the texture out). */
#define ZU_MASK_VARIANT(v)  ((unsigned int)(v) << 30)

/** Lock callback of ZuDisMaskGet. Called as lock(context, 0, width, height,
 *  format, bits, pitch) to get a buffer for a texture of width x height
 *  texels: *format holds the requested PixelFormat (Pxf555 or PxfBgr24) and
 *  may be replaced by the format of the buffer really provided; *bits
 *  receives the buffer's lowest address and *pitch the signed row pitch in
 *  bytes (negative: rows run from higher to lower addresses). Non-zero means
 *  success. Called as lock(context, 0, 0, 0, NULL, NULL, NULL) to release
 *  the texture of slot 0; that call's result is ignored. slot is always 0.
 *  @param context the lockContext given to ZuDisMaskGet
 *  @param slot the texture slot, always 0
 *  @param width texels across, or 0 to release
 *  @param height texels down
 *  @param format the requested format; may be replaced by the buffer's
 *  @param bits receives the buffer's lowest address
 *  @param pitch receives the signed row pitch in bytes
 *  @return non-zero on success */
typedef int (ZUCALL *ZuDisMaskLock)(void *context, unsigned int slot, unsigned int width,
                                    unsigned int height, PixelFormat *format, void **bits,
                                    int *pitch);

/** Unlock callback of ZuDisMaskGet: the buffer of the last lock is complete
 *  (discard 0) or to be thrown away (discard 1). Non-zero means success.
 *  @param context the unlockContext given to ZuDisMaskGet
 *  @param slot the texture slot, always 0
 *  @param discard 0: the buffer is complete; 1: throw it away
 *  @return non-zero on success */
typedef int (ZUCALL *ZuDisMaskUnlock)(void *context, unsigned int slot, int discard);

/** Builds or reuses the view mask of a display handle and stores the mask
 *  phases at four corner points.
 *  corners: 8 floats, the points (x, y) in pixels at which the caller needs
 *  mask coordinates (as a rule the corners of its drawing rectangle).
 *  listCount lists of phase boundaries: list k (lists[k]) holds counts[k] + 1
 *  boundaries, window i from boundary i to boundary i + 1, each clamped to
 *  0..1. Negative widths are skipped; widths closer than 0.001 count as one;
 *  at most 256 distinct widths.
 *  distance: bits 0-28 as ZU_DISTANCE_MASK, ZU_MASK_ROWS_POW2, and the
 *  variant in bits 30-31.
 *  With the same distance word and only widths already in the mask, neither
 *  callback is called. Otherwise the texture (one row per width, ascending)
 *  is written through lock and unlock in the format lock leaves, rows past
 *  the widths untouched. A call that ends without a mask (listCount 0, no
 *  usable width, or a failure) while the handle had one releases it with the
 *  release form of lock. listCount 0 is the way to free the texture.
 *  Returns 1, also when no mask is needed, or 0 after recording (ZuDis):
 *  0x40000000 line 435 (not a display handle; nothing else happens),
 *  line 467 (counts or lists null), line 474 (a list with a non-zero count
 *  is null), line 489 (more than 256 widths), 0x2000000 line 520 (|slant| is
 *  1.5 or more), 0x40000000 line 575 (lock or unlock null), 0x3e000000 line
 *  577 (lock returned 0: result 1; or gave no buffer: result 2, unlock is
 *  called with discard 1), 0x40000000 line 580 (the format lock left has no
 *  store routine; unlock is called with discard 1), 0x3e000000 line 650
 *  (unlock returned 0), 0x40000000 line 664 (corners null, checked only
 *  when widths exist).
 *  Allocates nothing; takes no lock; the callbacks run on the calling
 *  thread, inside the call. Callers serialise calls on one handle.
 *  @param handle a display handle
 *  @param corners 8 floats: four points (x, y) in pixels
 *  @param listCount the number of boundary lists
 *  @param counts per list, its number of windows
 *  @param lists per list, its counts[k] + 1 phase boundaries
 *  @param lock gives the buffer the mask is written into
 *  @param lockContext passed to lock
 *  @param unlock hands the written buffer back
 *  @param unlockContext passed to unlock
 *  @param distance the distance word: ZU_DISTANCE_MASK bits, ZU_MASK_ROWS_POW2, ZU_MASK_VARIANT
 *  @return 1, also when no mask is needed, or 0 after recording the failure */
ZUAPI int ZUCALL ZuDisMaskGet(ZuHandle *handle, const float *corners, unsigned int listCount,
                              const unsigned int *counts, const float *const *lists,
                              ZuDisMaskLock lock, void *lockContext, ZuDisMaskUnlock unlock,
                              void *unlockContext, unsigned int distance);

/** Texture coordinates of the view window from..to (both clamped to 0..1)
 *  at the four corner points of the last ZuDisMaskGet: texCoords[2k] is the
 *  horizontal phase (repeating with period 1; mirrored for a display with a
 *  negative elementGap), texCoords[2k + 1] the centre of the row of the
 *  window's width. *slot receives the texture slot, always 0. Either output
 *  may be null. Returns 1, or 0 after recording 0x40000000 (ZuDis line 714)
 *  with result 1 (not a display handle) or 2 (the mask has no width within
 *  0.001 of to - from, or the handle has no mask). Takes no lock.
 *  Windows of higher phase are seen from further right: with the views given
 *  equal windows in order of phase, view 1 is seen from furthest left (for a
 *  layer in front of the pixels and, through the mirrored phase, for one
 *  behind them), and the sequence repeats every zone period.
 *  @param handle a display handle with a mask
 *  @param from the window's lower phase boundary
 *  @param to its upper phase boundary
 *  @param texCoords receives 8 floats, the texture coordinates at the four
 *         corner points; may be null
 *  @param slot receives the texture slot (0); may be null
 *  @return 1, or 0 after recording the failure */
ZUAPI int ZUCALL ZuDisMaskUse(ZuHandle *handle, float from, float to, float *texCoords,
                              unsigned int *slot);

/** @} */

/* ------------------------------------------------------------------------ */
/* Quad rasterizer                                                          */
/* ------------------------------------------------------------------------ */

/** @defgroup raster Quad rasterizer
 *  Compositing an image through a pattern into a destination image.
 *  @{ */

/** ZuRastQuad flags, AlphaSource (bits 28-29): the alpha that weights the
 *  product of the two samples. Without one of these both alpha lanes are
 *  taken as full. */
#define ZU_RAST_ALPHA_SOURCE1  0x10000000u  /**< source 1's alpha */
#define ZU_RAST_ALPHA_SOURCE2  0x20000000u  /**< source 2's alpha */
#define ZU_RAST_ALPHA_BOTH     0x30000000u  /**< the two alphas multiplied */
/** ZuRastQuad flags, BlendMode (bits 24-25). Without one of these the result
 *  replaces the destination, which is then not read. */
#define ZU_RAST_ADD            0x01000000u  /**< added to the destination */
#define ZU_RAST_BLEND          0x02000000u  /**< destination weighted by 1 - alpha */

/** Draws one quadrilateral into the destination image. Its colour is, per
 *  colour lane, source 1 (an image mapped from its own quadrilateral onto the
 *  destination's and sampled with filtering) times source 2 (a pattern with
 *  power-of-two sizes that repeats over the quadrilateral), weighted by the
 *  alpha the flags choose; it replaces, is added to or is blended over the
 *  destination, and alpha is written as 0.
 *
 *  Images are given as width, height, PixelFormat, pointer to the lowest
 *  address of the pixel memory and signed row stride in bytes: a positive
 *  stride stores row 0 first, a negative one stores row 0 last. Pixel (x, y)
 *  covers x..x+1, y..y+1 and is sampled at its centre.
 *
 *  width, height, format, pixels, stride: the destination; its format must
 *   have both a load and a store routine.
 *  quad: the destination corners 0 to 3 as eight floats x0, y0, ... in
 *   destination pixels, or null for (0,0), (width,0), (0,height),
 *   (width,height). The edges run 0-1, 1-3, 3-2, 2-0 (for an upright
 *   rectangle: top left, top right, bottom left, bottom right). The convex
 *   hull of the four corners is filled whatever their order.
 *  width1, height1, format1, pixels1, stride1: source 1. A width, height or
 *   pointer of 0 leaves it out: it then counts as opaque white.
 *  quad1: source 1's corners as fractions of its width and height, or null
 *   for (0,0), (1,0), (0,1), (1,1). Destination pixels whose sample position
 *   falls outside source 1's outermost pixel centres are left untouched.
 *   Where the quadrilateral shrinks the source the pixels of a box around
 *   each position are averaged; otherwise it is sampled bilinearly (or read
 *   directly when the mapping is one to one by whole pixels).
 *  width2, height2, format2, pixels2, stride2: source 2; width2 and height2
 *   must be powers of two. Left out like source 1.
 *  quad2: source 2's corners as fractions; values beyond 0..1 repeat the
 *   pattern. Null gives (0,0), (1,0), (0,1), (1,1).
 *  flags: one ZU_RAST_ALPHA_* value or none, ZU_RAST_ADD, ZU_RAST_BLEND or
 *   neither; other bits are ignored.
 *
 *  Returns 1, also when nothing was drawn (a quadrilateral outside the
 *  destination or of no height). Fails with 0 and records 0x40000000 (ZuRast
 *  line 707) before touching any pixel for: 1 width, height or pixels is 0;
 *  2 the destination format has no store routine; 3 it has no load routine;
 *  4 source 1's format has no load routine; 5 source 2's neither; 6 width2 or
 *  height2 is not a power of two. 0x2000000 at lines 937 and 1120 (a sampler
 *  that could not be set up) is reserved and does not occur.
 *  Reads and writes nothing outside the three images as their sizes, strides
 *  and pointers define them, for any corner values (huge, infinite or NaN
 *  included). No allocation, no shared state: calls on different
 *  destinations may run on any threads at once; calls that share a
 *  destination must not overlap, and source 1 must not overlap the
 *  destination.
 *  @param width destination width
 *  @param height destination height
 *  @param format destination PixelFormat
 *  @param pixels destination pixels, lowest address
 *  @param stride destination row stride in bytes, signed
 *  @param quad destination corners (8 floats), or null for the whole image
 *  @param width1 source 1 width, or 0 to leave it out
 *  @param height1 source 1 height
 *  @param format1 source 1 PixelFormat
 *  @param pixels1 source 1 pixels, lowest address
 *  @param stride1 source 1 row stride in bytes, signed
 *  @param quad1 source 1 corners as fractions, or null
 *  @param width2 source 2 width, a power of two, or 0 to leave it out
 *  @param height2 source 2 height, a power of two
 *  @param format2 source 2 PixelFormat
 *  @param pixels2 source 2 pixels, lowest address
 *  @param stride2 source 2 row stride in bytes, signed
 *  @param quad2 source 2 corners as fractions (repeating), or null
 *  @param flags a ZU_RAST_ALPHA_* value and ZU_RAST_ADD or ZU_RAST_BLEND
 *  @return 1, also when nothing was drawn, or 0 after recording the failure */
ZUAPI int ZUCALL ZuRastQuad(unsigned int width, unsigned int height, PixelFormat format,
                            void *pixels, int stride, const float *quad,
                            unsigned int width1, unsigned int height1, PixelFormat format1,
                            const void *pixels1, int stride1, const float *quad1,
                            unsigned int width2, unsigned int height2, PixelFormat format2,
                            const void *pixels2, int stride2, const float *quad2,
                            unsigned int flags);

/** One view of ZuRastViews: source 1 of one ZuRastQuad call (an image left
 *  out with a width, height or pointer of 0 counts as opaque white) and the
 *  corners of its window in the shared view mask (quad2 of that call). */
typedef struct ZuRastView {
    unsigned int width;      /**< the view's image: width1 of the call */
    unsigned int height;     /**< height1 */
    PixelFormat format;      /**< format1 */
    const void *pixels;      /**< pixels1 */
    int stride;              /**< stride1 */
    const float *quad;       /**< the view's corners as fractions, or null (quad1) */
    const float *maskQuad;   /**< its window's corners in the mask, or null (quad2) */
} ZuRastView;

/** Composites count views through their windows of one view mask into one
 *  destination: the same bytes as count ZuRastQuad calls in view order, call
 *  k drawing views[k] as source 1 and the mask with views[k].maskQuad as
 *  source 2, each with quad and flags. Where the calls add six or more
 *  views into a 64-bit destination and either every view maps one to one as
 *  a 32-bit image (the interlacing job) or every view is scaled (the tiles
 *  of a quilt, filtered as ZuRastQuad filters them), each row of the
 *  destination is summed once while every view is added to it, and each
 *  view only at the pixels its window may reach, so the cost grows with the
 *  views that overlap a pixel, not with count; elsewhere (fewer views, views
 *  scaled down far enough to be averaged, a mix of scaled and one-to-one
 *  views, other formats and blends) the views are drawn one after the other.
 *
 *  width, height, format, pixels, stride, quad, flags: as for ZuRastQuad.
 *  count, views: the views, at most 65536; count 0 draws nothing.
 *  widthMask, heightMask, formatMask, pixelsMask, strideMask: the view mask
 *   (source 2 of every call); the sizes must be powers of two. Left out like
 *   a view.
 *
 *  Returns 1, also when nothing was drawn. Fails with 0 and records
 *  0x40000000 (ZuRast line 708) before touching any pixel for: 1 width,
 *  height or pixels is 0; 2 the destination format has no store routine; 3 it
 *  has no load routine; 4 a view's format has no load routine; 5 the mask's
 *  neither; 6 widthMask or heightMask is not a power of two; 7 count is over
 *  65536, or views is null with count above 0. 0x2000000 at ZuRast line 1120
 *  (a sampler that could not be set up) is reserved and does not occur.
 *  Where count ZuRastQuad calls would fail part way, this call fails before
 *  drawing any view.
 *  Reads and writes nothing outside the images as their sizes, strides and
 *  pointers define them, for any corner values. Takes memory for tables of
 *  the mask and, where none is to be had, draws the views one after the
 *  other instead (the same bytes). No shared state: calls on different
 *  destinations may run on any threads at once; calls that share a
 *  destination must not overlap, and no view may overlap the destination.
 *  @param width destination width
 *  @param height destination height
 *  @param format destination PixelFormat
 *  @param pixels destination pixels, lowest address
 *  @param stride destination row stride in bytes, signed
 *  @param quad destination corners (8 floats), or null for the whole image
 *  @param count number of views
 *  @param views the views, in the order they are added
 *  @param widthMask mask width, a power of two, or 0 to leave it out
 *  @param heightMask mask height, a power of two
 *  @param formatMask mask PixelFormat
 *  @param pixelsMask mask pixels, lowest address
 *  @param strideMask mask row stride in bytes, signed
 *  @param flags a ZU_RAST_ALPHA_* value and ZU_RAST_ADD or ZU_RAST_BLEND
 *  @return 1, also when nothing was drawn, or 0 after recording the failure */
ZUAPI int ZUCALL ZuRastViews(unsigned int width, unsigned int height, PixelFormat format,
                             void *pixels, int stride, const float *quad, unsigned int count,
                             const ZuRastView *views, unsigned int widthMask,
                             unsigned int heightMask, PixelFormat formatMask,
                             const void *pixelsMask, int strideMask, unsigned int flags);

/** @} */

/* ------------------------------------------------------------------------ */
/* Log file (for hosts; the library itself writes no entries)               */
/* ------------------------------------------------------------------------ */

/** @defgroup log Log file
 *  Entries a host writes to the machine's log file.
 *  @{ */

/* Logging happens only where the machine names a log directory: the string
 * setting "ZuSdk\LogToPath" (see ZuCfgGet for where settings live). The file
 * lies in that directory, behind a separator ("\" on Windows, "/" elsewhere)
 * unless the setting ends with one; its name is the one set with ZuLogConfig
 * or, by default, the calendar time of the first path composition as
 * "%010ld.LOG". It is opened for appending at the first entry and receives a
 * header naming the host's executable, the operating-system class and the
 * time the library was loaded; every entry then starts on a new line with
 * the milliseconds since load ("%07i ms: ") and has no line end of its own.
 * At most 1000 entries are written after load unless ZuLogConfig sets
 * another budget. All four functions hold the log lock (ZU_LOCK_LOG) for
 * their whole run, so entries of different threads never interleave; a host
 * may hold it across several calls to keep them together. The file stays
 * open until ZuLogConfig names another one. */

/** Writes one entry, the printf-style format with its arguments (a message of
 *  more than 2028 characters is cut there), to the log file and the debugger
 *  output. Every call with a non-empty format uses up one entry of the
 *  budget, whether or not the entry can be written. Returns 1 when the entry
 *  was written; 0 for a null or empty format, an exhausted budget, no log
 *  directory, a file that cannot be opened (the next call tries again) or a
 *  failed write. Records nothing.
 *  @param format printf format of the entry
 *  @param ... its arguments
 *  @return 1 when the entry was written, else 0 */
ZUAPI int ZUCALL ZuLog(const char *format, ...);

/** ZuLog with an argument list.
 *  @param format printf format of the entry
 *  @param args its arguments
 *  @return 1 when the entry was written, else 0 */
ZUAPI int ZUCALL ZuLogv(const char *format, va_list args);

/** Sets the log file's name (when name is non-null) and the number of entries
 *  that may still be written. A new name closes the open file; the next entry
 *  opens the file of that name (an empty name: a new time-based one). count
 *  is taken as unsigned: 0x7FFFFFFF or more (every negative count included)
 *  sets 0x7FFFFFFF. Returns 1, or 0 after recording 0x40000000 at ZuLog line
 *  69 for a name holding "\" or "/" (result 1) or of 64 characters or more
 *  (result 2); nothing changes then, not even the budget.
 *  @param name the log file's name, empty for a new time-based one, null to keep it
 *  @param count the entries that may still be written
 *  @return 1, or 0 after recording the failure */
ZUAPI unsigned char ZUCALL ZuLogConfig(const char *name, int count);

/** Reports the log file's full path and the remaining budget.
 *  When buffer is non-null and size non-zero, composes the path into it
 *  (fixing a time-based name when none is set). That fails with "failed" at
 *  ZuLog line 96 and code 0x40000000 when the buffer is too small (size at
 *  most the name's length plus 3, or a directory that does not fit beside
 *  the name), or 0x2000000 when no log directory is configured (missing,
 *  empty or not a string); the function then returns 0 and leaves *count
 *  alone. Otherwise stores the remaining budget (0 when exhausted) in *count
 *  when count is non-null and returns 1.
 *  @param buffer receives the log file's full path; may be null
 *  @param size the buffer's size in bytes
 *  @param count receives the remaining budget; may be null
 *  @return 1, or 0 after recording the failure */
ZUAPI unsigned char ZUCALL ZuLogConfigGet(char *buffer, unsigned int size, int *count);

/** @} */

/* ------------------------------------------------------------------------ */
/* Configuration dialog                                                     */
/* ------------------------------------------------------------------------ */

/** @defgroup dialog Configuration dialog
 *  The dialog in which the user chooses, places and calibrates the display.
 *  @{ */

/** What a host gives the configuration dialog (ZuDisDlgW). Texts are
 *  zero-terminated; a text without a terminator in its field is cut to the
 *  field's length less one. */
typedef struct DisplayDialogParamsW {
    void *parentWindow;      /**< owner of the dialog (a HWND), may be null      */
    void *icon;              /**< small icon (a HICON) of the dialog and of the
                                  calibration window, may be null              */
    ZuWChar title[100];      /**< dialog title; empty: "3D Display Configuration" */
    ZuWChar helpPath[300];   /**< help file; empty: ZuSdk.chm beside the library  */
    ZuWChar contact[100];    /**< whom the error messages name; empty: "support"  */
} DisplayDialogParamsW;

/** DisplayDialogParamsW with Latin-1 texts, for ZuDisDlgA. */
typedef struct DisplayDialogParamsA {
    void *parentWindow;      /**< owner of the dialog (a HWND), may be null      */
    void *icon;              /**< small icon (a HICON), may be null              */
    char title[100];         /**< dialog title; empty: "3D Display Configuration" */
    char helpPath[300];      /**< help file; empty: ZuSdk.chm beside the library  */
    char contact[100];       /**< whom the error messages name; empty: "support"  */
} DisplayDialogParamsA;

/** Shows the modal configuration dialog, in which the user chooses the 3D
 *  display's type from the installed types, clicks where it sits in a
 *  schematic of the desktop's monitors, may calibrate viewing distance and
 *  centering, and closes the dialog, which stores the result as the one
 *  configured display (ZuDis2Conf: the setting "ZuSdk\DisplayDev").
 *  params may be null (all defaults). Returns 1 when the dialog ended with
 *  the display saved; 0 when the dialog could not be created or ended on an
 *  error (monitor layout or installed types unreadable, the schematic could
 *  not be painted, the calibration window failed, the display could not be
 *  saved): the library's error dialog has then shown a message naming the
 *  contact, with the thread's trace (module ZuDisDlg, checks 1109, 1122,
 *  1170, 1044) as its details. Returns when the dialogs have closed; runs on
 *  the calling thread's message loop. Where the system has no window dialogs
 *  (the POSIX build) it returns 0 after recording 0x2000000 (ZuDisDlg
 *  check 0).
 *  @param params the dialog's title, help file, contact and owner; null for all defaults
 *  @return 1 when the dialog ended with the display saved, else 0 */
ZUAPI int ZUCALL ZuDisDlgW(const DisplayDialogParamsW *params);

/** ZuDisDlgW with Latin-1 texts.
 *  @param params as for ZuDisDlgW, texts in Latin-1; null for all defaults
 *  @return 1 when the dialog ended with the display saved, else 0 */
ZUAPI int ZUCALL ZuDisDlgA(const DisplayDialogParamsA *params);

/** @} */

/* ------------------------------------------------------------------------ */
/* GPU interlacer                                                           */
/* ------------------------------------------------------------------------ */

/** @defgroup gl GPU interlacer
 *  Drawing the interlaced picture with OpenGL.
 *  @{ */

/* Kinds of ZuGlViews. */
#define ZU_GL_VIEWS_ARRAY  1u  /**< GL_TEXTURE_2D_ARRAY: layer k holds view k + 1 */
#define ZU_GL_VIEWS_QUILT  2u  /**< GL_TEXTURE_2D: columns x rows tiles of equal size,
                                    view 1 at the bottom left, then left to right,
                                    rows upward */
/* Flags of ZuGlViews. */
#define ZU_GL_QUILT_TOP_DOWN 0x1u /**< quilt: view 1 at the top left, rows downward */
#define ZU_GL_REVERSE        0x2u /**< view order turned: the last view gets the
                                       first window (as zuinterlace --reverse) */

/** The host's views for ZuGlDraw: one texture of the context that is current
 *  when ZuGlDraw is called. The views are 8-bit RGBA pictures (any internal
 *  format whose channels read back as 8-bit values gives the CPU picture
 *  exactly; others are read through their texel values). Each view's
 *  rectangle, in texels (the fractions times the layer's or tile's size,
 *  rounded to whole texels), is shown on the display's picture one to one
 *  when it has the picture's size, else scaled so that its outermost texel
 *  centres fall on the picture's edges, as zuinterlace scales views. */
typedef struct ZuGlViews {
    unsigned int kind;     /**< ZU_GL_VIEWS_ARRAY or ZU_GL_VIEWS_QUILT */
    unsigned int texture;  /**< GL texture name in the current context */
    unsigned int views;    /**< number of views, 1 to 256 (array: must equal
                                the layer count) */
    unsigned int columns;  /**< quilt tiles across (ignored for arrays) */
    unsigned int rows;     /**< quilt tiles down (ignored for arrays) */
    unsigned int flags;    /**< ZU_GL_QUILT_TOP_DOWN, ZU_GL_REVERSE */
    float view[4];         /**< the view's rectangle inside each layer or tile as
                                fractions u0, v0, u1, v1 in GL texture space (v0
                                the bottom); all 0 means 0, 0, 1, 1. Its edges
                                may fall inside texels: the part shown is
                                scaled over the picture, its outermost pixel
                                centres on the picture's edges */
} ZuGlViews;

/** Creates a GPU interlacer for a display handle in the calling thread's
 *  current OpenGL context (3.3 core or later; a compatibility context of 3.3
 *  or later serves too). variant: the mask variant 0 to 3 (as in
 *  ZU_MASK_VARIANT). Holds a reference to the display handle and follows its
 *  usage at every draw. Drop it with ZuHandleDel while the same context is
 *  current: that deletes its GL objects. The display handle's own view mask
 *  is left alone (the interlacer keeps its own). The native library opens the
 *  system's GL libraries on the first call, not at load.
 *  Returns null after recording a trace entry, module ZuGl:
 *  - line 31, code 0x40000000: display is not a display handle (result 1) or
 *    variant is above 3 (result 2);
 *  - line 34, code 0x2000000: no OpenGL context is current on this thread,
 *    or the GL library or its entry points cannot be found (result 1), or
 *    the context's version is below 3.3 (result 2);
 *  - line 36, code 0x10000000: no memory for the interlacer;
 *  - line 38, code 0x2000000: the shaders do not compile or link (the GL's
 *    log follows in the trace) or a GL object cannot be made;
 *  - line 40, code 0x2000000: the view mask of the display cannot be built
 *    (ZuDisMaskGet's own entry comes first).
 *  @param display a display handle
 *  @param variant the mask variant 0 to 3
 *  @return the GPU interlacer handle, or null after recording the failure */
ZUAPI ZuHandle *ZUCALL ZuGlNew(ZuHandle *display, unsigned int variant);

/** Draws the interlaced picture of the views into the currently bound draw
 *  framebuffer, in one pass. rect: x, y, width, height in GL window
 *  coordinates (origin bottom left) of the display's picture (its top row at
 *  the top); null means 0, 0, resolutionX, resolutionY. Follows the display
 *  handle's current usage: a ZuDis2Uset between draws is picked up (the mask
 *  and its table of per-row mask positions are rebuilt only when the
 *  distance changes; a centering change only moves every mask position by
 *  the same amount). Leaves GL state as it found it
 *  (program, vertex array, texture and sampler bindings of units 0 to 3,
 *  active texture unit, pixel unpack state, viewport; blend, depth, stencil
 *  and scissor tests, face culling, sRGB conversion, logic operation and
 *  rasterizer discard are off and polygons are filled while it draws, and
 *  all are put back). The picture is zuinterlace's within one level per
 *  channel (it is summed in floating point, the CPU in 16-bit integers).
 *  A draw that needs a program not made yet (another number of views or way
 *  of scaling them, or a mask whose windows reach further) compiles it and
 *  keeps it for later draws. Pending GL
 *  errors of the host are cleared (the texture checks read the error
 *  state).
 *  Returns 1, or 0 after recording a trace entry, module ZuGl, and drawing
 *  nothing:
 *  - line 51, code 0x40000000: interlacer is not a GPU interlacer (result
 *    1), views is null (2), its kind is unknown (3), its view count is 0 or
 *    above 256 (4), a quilt has fewer than views tiles (5), the view
 *    rectangle is not inside 0..1 or is empty (6), rect has a width or
 *    height below 1 (7);
 *  - line 54, code 0x2000000: no OpenGL context is current, or it is not
 *    the one the interlacer was made in;
 *  - line 57, code 0x40000000: the texture is not a texture of the kind's
 *    target (result 1), its size cannot be read or is 0 (2), an array's layer
 *    count differs from the view count (3), a view's rectangle holds no
 *    texel (4);
 *  - line 60, code 0x2000000: the view mask cannot be rebuilt for the new
 *    usage (ZuDisMaskGet's own entry comes first);
 *  - line 62, code 0x10000000: no memory for the table of mask positions;
 *  - line 64, code 0x2000000: the program for this draw does not compile or
 *    link (the GL's log comes first).
 *  @param interlacer a GPU interlacer from ZuGlNew
 *  @param views the host's views
 *  @param rect x, y, width, height of the picture in window coordinates, or null
 *  @return 1, or 0 after recording the failure and drawing nothing */
ZUAPI int ZUCALL ZuGlDraw(ZuHandle *interlacer, const ZuGlViews *views, const int *rect);

/** @} */

/* ---- further families are declared below as they are built ---- */

#ifdef __cplusplus
}
#endif

#endif /* ZUSDK_H */
