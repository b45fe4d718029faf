; Switches the CPU to protected mode, as a DOS extender does, and waits
; there.
        cpu 386
        org 100h
start:  cli
        mov eax, cr0
        or al, 1
        mov cr0, eax
.wait:  jmp .wait
