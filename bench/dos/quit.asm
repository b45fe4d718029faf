; Ends at once with code 0: the cost of starting a DOS program.
        org 100h
        mov ax, 4C00h
        int 21h
