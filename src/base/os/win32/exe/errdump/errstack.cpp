// ErrCallOnStack(stackTop, proc, param): calls proc(param) with the stack pointer at `stackTop`,
// where the old frame pointer (and with it the old stack pointer) is kept in the top word; returns
// on the old stack. The report of a stack overflow runs this way.
#if defined(_WIN64)
__asm__(
    ".text\n"
    ".globl ErrCallOnStack\n"
    "ErrCallOnStack:\n"
    "    pushq %rbp\n"
    "    movq %rsp, %rbp\n"
    "    movq %rcx, %rsp\n"
    "    pushq %rbp\n"          // the old stack, in the top word
    "    subq $40, %rsp\n"      // the callee's home space; keeps the stack 16-byte aligned
    "    movq %r8, %rcx\n"
    "    callq *%rdx\n"
    "    movq %rbp, %rsp\n"
    "    popq %rbp\n"
    "    retq\n");
#else
__asm__(
    ".text\n"
    ".globl _ErrCallOnStack\n"
    "_ErrCallOnStack:\n"
    "    pushl %ebp\n"
    "    movl %esp, %ebp\n"
    "    movl 8(%ebp), %eax\n"
    "    movl 12(%ebp), %ecx\n"
    "    movl 16(%ebp), %edx\n"
    "    movl %eax, %esp\n"
    "    pushl %ebp\n"          // the old stack, in the top word
    "    subl $8, %esp\n"       // keeps the callee's stack 16-byte aligned
    "    pushl %edx\n"
    "    calll *%ecx\n"
    "    movl %ebp, %esp\n"
    "    popl %ebp\n"
    "    retl\n");
#endif
