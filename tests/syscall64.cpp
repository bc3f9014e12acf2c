// SPDX-License-Identifier: MIT
// Preloaded into an i386 program, gives a debugger a function to call that
// makes a system call through the x86-64 entry, where the call numbers
// mean other calls than on i386: a far return into the 64-bit code
// segment (0x33), syscall there with the arguments in x86-64's registers,
// and a far return to the 32-bit one (0x23). On a 32-bit kernel, which has
// no 64-bit segment, the program dies of SIGSEGV. Other builds make an
// empty library.
#ifdef __i386__
extern "C" long syscall64(long nr, long a, long b, long c)
{
	long result;
	asm volatile(
	    "pushl $0x33\n\t"
	    "calll 1f\n\t"
	    "1: addl $2f-1b, (%%esp)\n\t"
	    "lretl\n\t"
	    ".code64\n\t"
	    "2: movl %%ebx, %%edi\n\t"
	    "movl %%ecx, %%esi\n\t"
	    "movl %%edx, %%edx\n\t"  // the upper half of each argument cleared
	    "syscall\n\t"  // clobbers rcx and r11
	    "subq $8, %%rsp\n\t"
	    "movl $0x23, 4(%%rsp)\n\t"
	    "leal 3f(%%rip), %%ecx\n\t"
	    "movl %%ecx, (%%rsp)\n\t"
	    "lretl\n\t"
	    ".code32\n\t"
	    "3:"
	    : "=a"(result), "+c"(b)
	    : "0"(nr), "b"(a), "d"(c)
	    : "memory", "cc", "edi", "esi");
	return result;
}
#endif
