#ifndef ROOTLITE_TError
#define ROOTLITE_TError

// ROOT-style diagnostics on standard error: "Error in <location>: message".
void Info(const char *location, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
void Warning(const char *location, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
void Error(const char *location, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// As Error, with the text of errno appended in parentheses.
void SysError(const char *location, const char *fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

#endif
