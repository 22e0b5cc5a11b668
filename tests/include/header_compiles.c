/* Compiled as C89 and C99: the public header must be valid in both. */
#include "ZuSdk.h"

int zu_header_compiles_in_c(void)
{
    return (int)sizeof(ZuWChar);
}
