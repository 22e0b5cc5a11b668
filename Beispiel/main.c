/* Beispiel: asks for a whole number and prints its cube. */
#include <stdio.h>

int main(void)
{
    int number = 0;
    unsigned int cube;
    char key;

    printf("Eingabe Zahl: ");
    fflush(stdout);
    if (scanf("%d", &number) != 1) {
        /* Input that is not a number counts as 0. The rest of the typed line
         * is dropped up to its line feed, so the program then waits for one
         * more Enter exactly as it does after a number. */
        number = 0;
        (void)scanf("%*[^\n]");
    }
    /* The cube wraps modulo 2^32 like two's-complement arithmetic; computed
     * unsigned because signed overflow is undefined in C. */
    cube = (unsigned int)number * (unsigned int)number * (unsigned int)number;
    printf("Das Kubik von %d ist gleich %d.\n\n", number, (int)cube);
    fflush(stdout);
    /* The first character is normally the line feed behind the number, so
     * this waits until Enter is pressed once more. */
    (void)scanf("%c%c", &key, &key);
    return 0;
}
