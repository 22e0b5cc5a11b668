/* Beispiel: asks for a whole number and prints its cube. */
#include <stdio.h>

int main(void)
{
    /* Input that is not a number leaves the number at 0, so the program
     * then prints the cube of 0. */
    int number = 0;
    unsigned int cube;
    char key;

    printf("Eingabe Zahl: ");
    fflush(stdout);
    if (scanf("%d", &number) != 1)
        number = 0;
    /* The cube wraps modulo 2^32 like two's-complement arithmetic; computed
     * unsigned because signed overflow is undefined in C. */
    cube = (unsigned int)number * (unsigned int)number * (unsigned int)number;
    printf("Das Kubik von %d ist gleich %d.\n\n", number, (int)cube);
    fflush(stdout);
    scanf("%c%c", &key, &key);
    return 0;
}
