package net.minecraft.client.main;

import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.OutputStreamWriter;
import java.io.Writer;
import java.nio.charset.StandardCharsets;
import java.text.SimpleDateFormat;
import java.util.Date;

// A stand-in for the game's client, used by the launcher's tests. It records
// how it was started, proves that its native library can be loaded, and then
// behaves as "--rigMode" asks: exit0 (default), exit1, crash or wait.
public final class Main {
    private static native int answer();

    public static void main(String[] args) throws Exception {
        String gameDir = ".";
        String mode = "exit0";
        for (int i = 0; i + 1 < args.length; i++) {
            if (args[i].equals("--gameDir")) gameDir = args[i + 1];
            if (args[i].equals("--rigMode")) mode = args[i + 1];
        }
        File dir = new File(gameDir);
        dir.mkdirs();
        writeArguments(new File(dir, "rig-args.txt"), args);
        writeText(new File(dir, "rig-jvm.txt"),
                "java.library.path=" + System.getProperty("java.library.path") + "\n"
                + "java.class.path=" + System.getProperty("java.class.path") + "\n"
                + "user.dir=" + System.getProperty("user.dir") + "\n");

        System.out.println("[main/INFO]: Fake game starting in mode " + mode);
        System.out.println("[Render thread/INFO]: Backend library: LWJGL version 3.3.3");
        try {
            System.loadLibrary("fakenative");
            System.out.println("[Render thread/INFO]: Native library answered " + answer());
        } catch (UnsatisfiedLinkError e) {
            System.out.println("[Render thread/ERROR]: Cannot load native library: " + e.getMessage());
            System.exit(3);
        }
        System.out.flush();

        switch (mode) {
            case "exit1":
                System.out.println("[Render thread/ERROR]: Stopping with exit code 1");
                System.exit(1);
                break;
            case "crash":
                File report = writeCrashReport(new File(dir, "crash-reports"));
                System.out.println("#@!@# Game crashed! Crash report saved to: #@!@# " + report.getPath());
                System.exit(-1);
                break;
            case "wait":
                System.out.println("[Render thread/INFO]: Waiting until stopped");
                System.out.flush();
                while (true) Thread.sleep(1000);
            default:
                System.out.println("[Render thread/INFO]: Stopping!");
                System.exit(0);
        }
    }

    // One argument per line; the value after "--accessToken" is never written out.
    private static void writeArguments(File file, String[] args) throws IOException {
        StringBuilder text = new StringBuilder();
        for (int i = 0; i < args.length; i++) {
            boolean secret = i > 0 && args[i - 1].equals("--accessToken");
            text.append(secret ? "***" : args[i]).append('\n');
        }
        writeText(file, text.toString());
    }

    private static File writeCrashReport(File folder) throws IOException {
        folder.mkdirs();
        String stamp = new SimpleDateFormat("yyyy-MM-dd_HH.mm.ss").format(new Date());
        File report = new File(folder, "crash-" + stamp + "-client.txt");
        writeText(report, "---- Minecraft Crash Report ----\n"
                + "// Who set us up the TNT?\n\n"
                + "Time: " + new Date() + "\n"
                + "Description: Rendering overlay\n\n"
                + "java.lang.IllegalStateException: Fake crash requested by the test\n"
                + "\tat net.minecraft.client.main.Main.main(Main.java)\n");
        return report;
    }

    private static void writeText(File file, String text) throws IOException {
        try (Writer out = new OutputStreamWriter(new FileOutputStream(file), StandardCharsets.UTF_8)) {
            out.write(text);
        }
    }
}
