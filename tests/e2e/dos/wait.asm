; WAIT REPORT FILE: waits until FILE, which the host makes, opens (AH=3Dh),
; looking once a timer tick (the next interrupt, HLT) and at most 1200
; times, about a minute, so that a test that never makes it does not hang
; DOSBox. The report tells the last open: CF=0 once FILE opened.
%include "report.inc"
main:
        mov     word [tries], 1200
.look:  mov     ax, 3D00h
        mov     dx, [file_name]
        int     21h
        call    result
        jnc     .opened
        dec     word [tries]
        jz      report
        sti
        hlt
        jmp     .look
.opened:
        mov     bx, ax
        mov     ah, 3Eh
        int     21h
        jmp     report

tries   dw 0
