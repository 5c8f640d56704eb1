/* The native library of the fake game: one JNI function, written without
 * jni.h (a jint is a 32-bit int and JNI calls use the C convention here). */
int Java_net_minecraft_client_main_Main_answer(void* env, void* cls)
{
    (void)env;
    (void)cls;
    return 42;
}
