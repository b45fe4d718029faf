; Asks DOS for a function it does not serve (5Fh, the network redirector).
        org 100h
        mov ax, 5F02h
        int 21h
        mov ax, 4C00h
        int 21h
