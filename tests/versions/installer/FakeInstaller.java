import java.io.FileOutputStream;
import java.io.InputStream;
import java.io.InputStreamReader;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.Properties;

// Stands in for a loader's installer jar in tests. What it does comes from
// "fake-installer.properties" inside its own jar:
//   mode=install  expects "--installClient <gameDir>", writes versions/<id>/<id>.json there, exits 0
//   mode=fail     prints "output" (UTF-8) and exits with "exitCode"
//   mode=hang     sleeps for ten minutes
//   mode=player   writes "installer-opened.txt" (the path of its jar) into its working directory
public final class FakeInstaller {
    public static void main(String[] args) throws Exception {
        Properties props = new Properties();
        try (InputStream in = FakeInstaller.class.getResourceAsStream("/fake-installer.properties")) {
            props.load(new InputStreamReader(in, StandardCharsets.UTF_8));
        }
        PrintStream out = new PrintStream(new FileOutputStream(java.io.FileDescriptor.out), true, "UTF-8");
        String mode = props.getProperty("mode", "");
        switch (mode) {
        case "install": {
            if (args.length != 2 || !args[0].equals("--installClient")) {
                out.print("unexpected arguments " + Arrays.toString(args));
                System.exit(3);
            }
            String id = props.getProperty("id");
            Path dir = Paths.get(args[1], "versions", id);
            Files.createDirectories(dir);
            String json = "{\"id\": \"" + id + "\", \"inheritsFrom\": \"" + props.getProperty("inheritsFrom")
                    + "\", \"mainClass\": \"" + props.getProperty("mainClass") + "\"}";
            Files.write(dir.resolve(id + ".json"), json.getBytes(StandardCharsets.UTF_8));
            System.exit(0);
        }
        case "fail":
            out.print(props.getProperty("output", ""));
            out.flush();
            System.exit(Integer.parseInt(props.getProperty("exitCode", "1")));
        case "hang":
            Thread.sleep(600000);
            System.exit(0);
        case "player":
            String jar = Paths.get(FakeInstaller.class.getProtectionDomain().getCodeSource().getLocation().toURI()).toString();
            Files.write(Paths.get("installer-opened.txt"), jar.getBytes(StandardCharsets.UTF_8));
            System.exit(0);
        default:
            System.exit(4);
        }
    }
}
