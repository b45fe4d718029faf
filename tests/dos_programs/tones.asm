; Plays through the timer's channel 2 and port 61h, as programs beep: 440 Hz
; for four changes of the tick count at 0040:006Ch, 880 Hz for four, a
; pause of two, then 660 Hz for two, left on as the program ends. Exits 0.
        org 100h
start:  mov al, 0B6h                 ; channel 2: low byte, high byte, square wave
        out 43h, al
        mov ax, 2711                 ; 1193182 / 2711: 440 Hz
        call divisor
        in al, 61h
        or al, 3                     ; the timer's gate and the speaker on
        out 61h, al
        mov cx, 4
        call ticks
        mov ax, 1355                 ; 880 Hz
        call divisor
        mov cx, 4
        call ticks
        in al, 61h
        and al, 0FCh                 ; off
        out 61h, al
        mov cx, 2
        call ticks
        mov ax, 1807                 ; 660 Hz
        call divisor
        in al, 61h
        or al, 3
        out 61h, al
        mov cx, 2
        call ticks
        mov ax, 4C00h
        int 21h

divisor:
        out 42h, al
        mov al, ah
        out 42h, al
        ret

; Waits for CX changes of the tick count.
ticks:  push es
        mov ax, 40h
        mov es, ax
.next:  mov dx, [es:6Ch]
.same:  cmp dx, [es:6Ch]
        je .same
        loop .next
        pop es
        ret
