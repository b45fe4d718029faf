/* A tool as installers carry them: UNPACK ARCHIVE TARGET unpacks a text
 * archive into a folder tree below TARGET, printing a line per file, then
 * asks for a key through the BIOS. The archive's lines: "D name" makes the
 * folder TARGET\name; "F name" starts the file TARGET\name, whose lines
 * follow up to a line ".". Exit codes: 0 done and confirmed with Y, 4 done
 * and not confirmed, 1 wrong arguments, 2 the archive cannot be read,
 * 3 a folder or file cannot be made. */
#include <stdio.h>
#include <string.h>
#include <bios.h>

static char line[200];
static char path[160];

static int make_folder(name) char *name; {
  union REGS r;
  r.h.ah = 0x39;
  r.x.dx = (unsigned) name;
  int86(0x21, &r, &r);
  /* An existing folder is fine: DOS answers access denied. */
  return r.x.cflag == 0 || r.x.ax == 5;
}

static int read_key() {
  union REGS r;
  r.h.ah = 0x00;
  int86(0x16, &r, &r);
  return r.h.al;
}

static void cut_end(s) char *s; {
  int n = strlen(s);
  while (n > 0 && (s[n - 1] == '\n' || s[n - 1] == '\r')) s[--n] = 0;
}

int main(argc, argv) int argc; char **argv; {
  FILE *in;
  FILE *out = 0;
  int files = 0;
  int key;
  if (argc != 3) {
    printf("usage: UNPACK ARCHIVE TARGET\n");
    return 1;
  }
  in = fopen(argv[1], "r");
  if (!in) {
    printf("cannot read %s\n", argv[1]);
    return 2;
  }
  while (fgets(line, sizeof line, in)) {
    cut_end(line);
    if (out) {
      if (strcmp(line, ".") == 0) {
        fclose(out);
        out = 0;
      } else {
        fprintf(out, "%s\r\n", line);
      }
      continue;
    }
    if (strlen(line) < 3 || strlen(argv[2]) + strlen(line) + 2 > sizeof path) continue;
    strcpy(path, argv[2]);
    if (path[strlen(path) - 1] != '\\') strcat(path, "\\");
    strcat(path, line + 2);
    if (line[0] == 'D') {
      if (!make_folder(path)) {
        printf("cannot make %s\n", path);
        return 3;
      }
    } else if (line[0] == 'F') {
      out = fopen(path, "w");
      if (!out) {
        printf("cannot write %s\n", path);
        return 3;
      }
      printf("  %s\n", line + 2);
      ++files;
    }
  }
  if (out) fclose(out);
  fclose(in);
  printf("%d file(s) unpacked. Keep them (Y/N)?", files);
  key = read_key();
  printf("%c\n", key);
  return key == 'y' || key == 'Y' ? 0 : 4;
}
