; SPINSUM's loop with its memory word right after the code (see spinsum.asm).
%define DATA_BESIDE_CODE
%include "spinsum.asm"
