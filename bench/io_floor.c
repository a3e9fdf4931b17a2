/* What a run costs at the least: both files read token by token as a C program reads
   white-space separated text (fscanf "%s", each token through strtod), and a transcript
   of the given size written. The benchmark script sets the program against it.
   Usage: io_floor OBSERVATION NAVIGATION TRANSCRIPT_BYTES */
#include <stdio.h>
#include <stdlib.h>

static double readTokens(const char* name) {
  FILE* file = fopen(name, "r");
  if (file == NULL) {
    perror(name);
    exit(2);
  }
  static char token[4096];
  double sum = 0.0;
  while (fscanf(file, "%4095s", token) == 1) sum += strtod(token, NULL);
  fclose(file);
  return sum;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fputs("uso: io_floor OBSERVACAO NAVEGACAO BYTES\n", stderr);
    return 2;
  }
  const double sum = readTokens(argv[1]) + readTokens(argv[2]);
  static const char line[] = "\n\t  X \t\t[1] = -15316734.123456";
  for (long left = atol(argv[3]); left > 0;) {
    const long piece = left < (long)(sizeof line - 1) ? left : (long)(sizeof line - 1);
    fwrite(line, 1, (size_t)piece, stdout);
    left -= piece;
  }
  return sum == 0.5 ? 1 : 0; /* the sum keeps the reads from being optimised away */
}
